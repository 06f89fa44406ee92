"""The 36 router and switch configuration questions of subject 35: a listing with five blanks (the POS uplink,
loopback, OSPF and static routes of R3, R1's DHCP pool, VLANs on a Cisco 3524 or a Catalyst 6500), a diagram
drawn into assets/router_config/qN_topology.png that shows every value the blanks need, and the rules (written
rules for numbers 1 to 20, expected texts for 21 to 36)."""

import ipaddress

from demo_content import network_rules as nr
from demo_content.figures import Figure, MUTED

BLOCK_COUNTS = [23, 25, 27, 23, 23, 30, 20, 8, 25, 22, 23, 24, 22, 8, 9, 20, 9, 8, 23, 8, 28, 23, 23, 23, 23, 23,
                23, 23, 23, 23, 23, 23, 23, 23, 22, 22]

# The five blanks of each POS router listing, top to bottom.
POS_BLANKS = {
    1: ["flag", "network", "area", "route_default", "r4_route"],
    2: ["crc", "flag", "network_wild", "range_mask", "r4_route_mask"],
    3: ["loop_ip", "crc", "network", "area_range", "r4_route"],
    4: ["bandwidth", "crc", "flag", "route_default", "network"],
    5: ["bandwidth", "framing_full", "flag", "loop_mask", "network"],
    6: ["bandwidth", "crc", "no_shutdown", "network", "async"],
    9: ["pos_if", "network", "area", "route_default_nh", "r4_route"],
    10: ["bandwidth", "flag", "network", "area", "route_default_nh"],
    12: ["bandwidth", "pos_if", "network", "area", "route_default_nh"],
    13: ["crc", "framing_cmd", "flag", "loop_ip", "network"],
    16: ["crc", "flag", "network", "route_default", "r4_route"],
    19: ["crc_any", "flag", "loop_ip", "network", "route_default"],
    21: ["flag", "loop_ip", "network16", "area", "r4_route"],
    22: ["pos_ip", "flag", "loop_ip", "network", "route_default"],
    27: ["bandwidth", "flag_value", "loop_mask", "network", "route_default_fixed"],
    28: ["crc", "flag", "loop_ip", "network", "route_default"],
    30: ["bandwidth", "flag_value", "loop_mask", "network", "route_default_fixed"],
    33: ["bandwidth", "flag_value", "loop_mask", "network", "route_default_fixed"],
}
POS_BLANKS[9] = ["crc", "network", "area", "route_default_nh", "r4_route"]
POS_BLANKS[12] = ["bandwidth", "flag", "network", "area", "route_default_nh"]
for _number in (23, 24, 25, 26, 29, 32, 35):
    POS_BLANKS[_number] = ["bandwidth", "framing", "loop_ip", "network", "route_default"]
for _number in (31, 34, 36):
    POS_BLANKS[_number] = ["bandwidth", "flag", "loop_ip", "network", "route_default"]
DHCP_BLANKS = {
    8: ["excluded", "pool_cmd", "default_router_cmd", "dns_cmd", "lease"],
    14: ["excluded_cmd", "pool_full", "default_router_cmd", "dns_full", "lease_cmd"],
    18: ["ip_dhcp", "pool_full", "network_cmd", "default_router_cmd", "lease"],
    20: ["excluded_cmd", "pool_full", "network_cmd", "default_router_cmd", "lease_cmd"],
}


def prompt(number, device, mode=""):
    if number in (22, 23, 24, 25, 26, 27) or number >= 29:
        name = device
    elif number == 6 and device == "R5":
        name = "Router"
    else:
        name = "Router-" + device
    return "%s(%s)#" % (name, mode) if mode else name + "#"


# The uplink speeds other than 10 Gbps, and the questions whose R3 also has a loopback interface.
SPEEDS = {2: "2.5", 13: "2.5", 24: "2.5", 26: "2.5", 30: "2.5", 32: "2.5", 4: "40", 10: "40", 19: "40"}
LOOPBACK = {3, 5, 13, 19} | set(range(21, 37))
# The questions about a company network, which connects to the Internet rather than to CERNET.
COMPANY = {3, 10, 13, 22, 25, 28, 31, 34}


def bandwidth(number):
    """The interface bandwidth in kilobits per second, as the bandwidth command takes it."""
    return str(int(float(SPEEDS.get(number, "10")) * 1000000))


def scenario(number):
    """R3's uplink, loopback and campus networks: the campus is two /26 networks summarised for OSPF."""
    sdh = number % 2 == 1
    third = 20 + number
    campus = ipaddress.ip_network("176.%d.%d.0/25" % (10 + number % 20, third))
    common = {"speed": SPEEDS.get(number, "10"), "bandwidth": bandwidth(number), "loopback": number in LOOPBACK,
              "org": "公司网络" if number in COMPANY else "校园网",
              "outside": "Internet" if number in COMPANY else "CERNET"}
    if number == 23:
        return dict(common, sdh=True, pos=ipaddress.ip_interface("202.192.78.1/30"), loop="172.16.65.1",
                    campus=ipaddress.ip_network("176.10.23.0/25"), next_hop="202.192.78.2", wide=None)
    pos = ipaddress.ip_interface("202.%d.%d.%d/30" % (100 + number, 60 + number, 4 * (number % 60) + 1))
    return dict(common, sdh=sdh, pos=pos, loop="172.16.%d.1" % (40 + number), campus=campus,
                next_hop=str(pos.network.network_address + 2),
                wide=ipaddress.ip_network("176.%d.0.0/16" % (30 + number)))


def pos_listing(number):
    """The listing lines and answers of a POS router question."""
    s = scenario(number)
    blanks = POS_BLANKS[number]
    r3 = lambda mode="": prompt(number, "R3", mode)  # noqa: E731
    framing = "sdh" if s["sdh"] else "sonet"
    flag = "s1s0 2" if s["sdh"] else "s1s0 0"
    campus = s["wide"] if "network16" in blanks else s["campus"]
    answers = {
        "bandwidth": (r3("config-if") + "bandwidth ", "", s["bandwidth"]),
        "crc": (r3("config-if"), " 32", "crc"),
        "crc_any": (r3("config-if"), "", "crc 32"),
        "framing": (r3("config-if") + "pos framing ", "", framing),
        "framing_full": (r3("config-if") + "pos ", "", "framing " + framing),
        "framing_cmd": (r3("config-if"), " " + framing, "pos framing"),
        "flag": (r3("config-if") + "pos flag ", "", flag),
        "flag_value": (r3("config-if") + "pos flag s1s0 ", "", flag.split()[1]),
        "pos_ip": (r3("config-if") + "ip address ", "", "%s %s" % (s["pos"].ip, s["pos"].netmask)),
        "loop_ip": (r3("config-if") + "ip address ", "", "%s 255.255.255.255" % s["loop"]),
        "loop_mask": (r3("config-if") + "ip address %s " % s["loop"], "", "255.255.255.255"),
        "network": (r3("config-router") + "network ", " area 0", "%s %s" % (campus.network_address,
                                                                              nr.wildcard(campus))),
        "network16": (r3("config-router") + "network ", " area 0", "%s %s" % (campus.network_address,
                                                                                nr.wildcard(campus))),
        "network_wild": (r3("config-router") + "network %s " % campus.network_address, " area 0",
                         nr.wildcard(campus)),
        "area": (r3("config-router") + "area 0 ", "", "range %s %s" % (campus.network_address, campus.netmask)),
        "area_range": (r3("config-router") + "area 0 range ", "", "%s %s" % (campus.network_address,
                                                                             campus.netmask)),
        "range_mask": (r3("config-router") + "area 0 range %s " % campus.network_address, "", str(campus.netmask)),
        "route_default": (r3("config") + "ip route ", "", "0.0.0.0 0.0.0.0 %s" % s["next_hop"]),
        "route_default_nh": (r3("config") + "ip route 0.0.0.0 ", "", "0.0.0.0 %s" % s["next_hop"]),
        "route_default_fixed": (r3("config") + "ip route ", " " + s["next_hop"], "0.0.0.0 0.0.0.0"),
        "r4_route": (prompt(number, "R4", "config") + "ip route ", "", "%s %s %s" % (
            campus.network_address, campus.netmask, s["pos"].ip)),
        "r4_route_mask": (prompt(number, "R4", "config") + "ip route %s " % campus.network_address, "",
                          "%s %s" % (campus.netmask, s["pos"].ip)),
        "no_shutdown": (r3("config-if"), "（打开端口）", "no shutdown"),
        "async": (prompt(number, "R5", "config-if") + "async ", " 202.113.7.16", "default ip address"),
    }

    def line(token, fixed):
        if token in blanks:
            before, after, answer = answers[token]
            return ["blank", before, after], answer
        return fixed, None

    lines = []
    expected = []

    def add(token, fixed):
        value, answer = line(token, fixed)
        lines.append(value)
        if answer is not None:
            expected.append(answer)

    plain = lambda text: lines.append(text)  # noqa: E731
    plain("R3的POS接口配置")
    plain(r3("config") + "interface pos3/0")
    add("bandwidth", r3("config-if") + "bandwidth " + s["bandwidth"])
    add("pos_ip", r3("config-if") + "ip address %s %s" % (s["pos"].ip, s["pos"].netmask))
    add("crc" if "crc" in blanks else "crc_any", r3("config-if") + "crc 32")
    for token in ("framing", "framing_full", "framing_cmd"):
        if token in blanks:
            add(token, None)
            break
    else:
        plain(r3("config-if") + "pos framing " + framing)
    plain(r3("config-if") + "no ip directed-broadcast")
    if "flag_value" in blanks:
        add("flag_value", None)
    else:
        add("flag", r3("config-if") + "pos flag " + flag)
    add("no_shutdown", r3("config-if") + "no shutdown")
    plain(r3("config-if") + "exit")
    if s["loopback"]:
        plain("R3的Loopback接口配置")
        plain(r3("config") + "interface loopback 0")
        if "loop_mask" in blanks:
            add("loop_mask", None)
        else:
            add("loop_ip", r3("config-if") + "ip address %s 255.255.255.255" % s["loop"])
        plain(r3("config-if") + "no ip route-cache")
        plain(r3("config-if") + "no ip mroute-cache")
        plain(r3("config-if") + "exit")
    elif "loop_ip" in blanks or "loop_mask" in blanks:
        raise ValueError("router question %d asks for a loopback it does not have" % number)
    plain("R3的OSPF路由协议配置")
    plain(r3("config") + "router ospf 63")
    for token in ("network", "network16", "network_wild"):
        if token in blanks:
            add(token, None)
            break
    else:
        plain(r3("config-router") + "network %s %s area 0" % (campus.network_address, nr.wildcard(campus)))
    for token in ("area", "area_range", "range_mask"):
        if token in blanks:
            add(token, None)
            break
    plain(r3("config-router") + "exit")
    plain("R3的缺省路由配置")
    for token in ("route_default", "route_default_nh", "route_default_fixed"):
        if token in blanks:
            add(token, None)
            break
    else:
        plain(r3("config") + "ip route 0.0.0.0 0.0.0.0 %s" % s["next_hop"])
    if "async" in blanks:
        plain("R5的异步拨号接口配置")
        plain(prompt(number, "R5", "config") + "interface async 1")
        plain(prompt(number, "R5", "config-if") + "encapsulation ppp")
        add("async", None)
        plain(prompt(number, "R5", "config-if") + "exit")
    if "r4_route" in blanks or "r4_route_mask" in blanks:
        plain("R4的静态路由配置")
        add("r4_route" if "r4_route" in blanks else "r4_route_mask", None)
    return lines, expected, s


def fit(lines, count, number):
    """Pads a listing with spacer lines before its section headings (or drops the optional cache lines) until it
    has `count` lines."""
    optional = [i for i, line in enumerate(lines) if isinstance(line, str) and any(
        text in line for text in ("directed-broadcast", "route-cache", "mroute-cache", "if)#exit"))]
    while len(lines) > count and optional:
        del lines[optional.pop()]
    index = len(lines) - 1
    while len(lines) < count and index > 0:
        if isinstance(lines[index], str) and lines[index].endswith("配置"):
            lines.insert(index, "")
        index -= 1
    extras = [prompt(number, "R3", "config") + "exit", prompt(number, "R3") + "write memory"]
    while len(lines) < count:
        lines.append(extras.pop(0) if extras else "")
    if len(lines) != count:
        raise ValueError("router listing %d has %d lines, not %d" % (number, len(lines), count))
    return lines


def dhcp_listing(number):
    third = 100 + number
    pool = ipaddress.ip_network("213.%d.%d.0/24" % (90 + number, third))
    gateway = str(pool.network_address + 1)
    excluded = "%s %s" % (pool.network_address + 200, pool.network_address + 254)
    dns = ("212.105.129.27", "212.105.129.26")
    lease = {8: "0 6 30", 14: "0 8 55", 18: "0 7 20", 20: "0 5 55"}[number]
    name = {8: "test", 14: "addresspool", 18: "addpool", 20: "addresspool"}[number]
    blanks = DHCP_BLANKS[number]
    r1 = lambda mode: prompt(number, "R1", mode)  # noqa: E731
    answers = {
        "excluded": (r1("config") + "ip dhcp excluded-address ", "", excluded),
        "excluded_cmd": (r1("config"), " " + excluded, "ip dhcp excluded-address"),
        "ip_dhcp": (r1("config") + "ip dhcp ", "", "excluded-address " + excluded),
        "pool_cmd": (r1("config") + "ip ", " " + name, "dhcp pool"),
        "pool_full": (r1("config"), " " + name, "ip dhcp pool"),
        "network_cmd": (r1("dhcp-config"), " %s %s" % (pool.network_address, pool.netmask), "network"),
        "default_router_cmd": (r1("dhcp-config"), " " + gateway, "default-router"),
        "dns_cmd": (r1("dhcp-config"), " %s %s" % dns, "dns-server"),
        "dns_full": (r1("dhcp-config") + "dns-server ", "", "%s %s" % dns),
        "lease": (r1("dhcp-config") + "lease ", "", lease),
        "lease_cmd": (r1("dhcp-config"), " " + lease, "lease"),
    }
    fixed = [("excluded", r1("config") + "ip dhcp excluded-address " + excluded),
             ("pool", r1("config") + "ip dhcp pool " + name),
             ("network_cmd", r1("dhcp-config") + "network %s %s" % (pool.network_address, pool.netmask)),
             ("default_router_cmd", r1("dhcp-config") + "default-router " + gateway),
             ("domain", r1("dhcp-config") + "domain-name campus.edu.cn"),
             ("dns", r1("dhcp-config") + "dns-server %s %s" % dns),
             ("lease", r1("dhcp-config") + "lease " + lease),
             ("exit", r1("dhcp-config") + "exit")]
    groups = {"excluded": ("excluded", "excluded_cmd", "ip_dhcp"), "pool": ("pool_cmd", "pool_full"),
              "network_cmd": ("network_cmd",), "default_router_cmd": ("default_router_cmd",),
              "dns": ("dns_cmd", "dns_full"), "lease": ("lease", "lease_cmd"), "domain": (), "exit": ()}
    lines, expected = [], []
    for key, text in fixed:
        token = next((t for t in groups[key] if t in blanks), None)
        if token:
            before, after, answer = answers[token]
            lines.append(["blank", before, after])
            expected.append(answer)
        else:
            lines.append(text)
    facts = ["地址池 %s" % pool, "网关 %s" % gateway, "不参与分配 %s～%s" % tuple(excluded.split()),
             "DNS %s、%s" % dns, "租期 %s 天 %s 小时 %s 分钟" % tuple(lease.split()), "地址池名 %s" % name]
    return lines, expected, facts


def switch_listing(number):
    if number == 7:
        p = "Switch-3524"
        lines = ["交换机VLAN配置", ["blank", p + "#", ""], p + "(vlan)#vlan 100 name vlan10",
                 p + "(vlan)#vlan 200 name vlan11", p + "(vlan)#exit", "端口配置", p + "#configure terminal",
                 p + "(config)#interface f0/1", ["blank", p + "(config-if)#switchport ", ""], p + "(config-if)#exit",
                 p + "(config)#interface f0/2", p + "(config-if)#switchport access vlan 200",
                 p + "(config-if)#exit", p + "(config)#interface g0/1", ["blank", p + "(config-if)#switchport ", ""],
                 ["blank", p + "(config-if)#switchport trunk encapsulation ", ""],
                 ["blank", p + "(config-if)#switchport trunk ", ""], p + "(config-if)#exit", p + "(config)#exit",
                 p + "#write memory"]
        expected = ["vlan database", "access vlan 100", "mode trunk", "dot1q", "allowed vlan 100,200"]
        return lines, expected, ["VLAN10：ID 100，端口 f0/1", "VLAN11：ID 200，端口 f0/2", "g0/1 接路由器（IEEE 802.1Q 中继）"]
    p = "Switch-6500>"
    if number == 15:
        lines = [["blank", p, ""], ["blank", p + "(enable)set vtp ", "（设置VTP域名）"],
                 ["blank", p + "(enable)set vtp ", " 设置VTP工作模式"], p + "(enable)set vlan 10 name lib10",
                 p + "(enable)set vlan 20 name lib20", ["blank", p + "(enable)set trunk 3/8 ", " 封装VLAN协议"],
                 ["blank", p + "(enable)set trunk 3/8 ", " 设置允许中继的VLAN"], p + "(enable)clear trunk 3/8 1-9,11-19,21-1005",
                 p + "(enable)exit"]
        expected = ["enable", "domain campus", "mode transparent", "on dot1q", "vlan 10,20"]
        return lines, expected, ["VTP 域名 campus，透明模式", "3/8 端口中继，IEEE 802.1Q 封装", "中继 VLAN 10、20"]
    lines = [["blank", p, ""], p + "(enable)set vlan 130 name vlan130", ["blank", p + "(enable)set vlan ", ""],
             ["blank", p + "(enable)set vlan ", ""], p + "(enable)set vlan 222 name vlan222",
             ["blank", p + "(enable)set trunk ", ""], ["blank", p + "(enable)set trunk ", ""],
             p + "(enable)clear trunk 5/24 1-129,131-221,223-1005", p + "(enable)exit"]
    expected = ["enable", "130 5/2", "222 5/8", "5/24 on dot1q", "5/24 vlan 130,222"]
    return lines, expected, ["VLAN 130：端口 5/2", "VLAN 222：端口 5/8", "5/24 接上联（IEEE 802.1Q 中继）"]


def intro(number):
    if number in (7, 15, 17):
        return "请阅读以下交换机的部分配置信息，并补充空白处的配置命令或参数，按题目要求完成交换机的配置。"
    if number in DHCP_BLANKS:
        return "请阅读以下R1的DHCP配置信息，并补充空白处的配置命令或参数，按题目要求完成DHCP服务器的配置。"
    devices = ("R3和R5" if number == 6 else "R3和R4" if number in (1, 2, 3, 9, 16, 21) else "R1和R3" if number == 11
               else "R3")
    return "请阅读以下%s的部分配置信息，并补充空白处的配置命令或参数，按题目要求完成路由器的配置。" % devices


def draw(number, facts):
    s = scenario(number)
    # Wide enough for the longest fact, so that no line is cut at the right edge.
    width = max(620, 336 + int(max(Figure(1, 1).text_width(fact, 13, mono=True) for fact in facts)))
    figure = Figure(width, 340)
    figure.text(12, 10, "网络结构示意图", 15, True)
    for index, fact in enumerate(facts):
        figure.text(320, 50 + index * 24, fact, 13, mono=True)
    figure.node(90, 90, s["outside"], "cloud")
    device = ("Switch" if number in (7, 15, 17) else "R1" if number in DHCP_BLANKS else "R3")
    figure.node(90, 200, device)
    if number == 11:
        # R3 links the campus to CERNET; R1 serves the office network's addresses.
        figure.node(200, 200, "R1")
        figure.line(118, 200, 172, 200)
    figure.line(90, 114, 90, 182)
    figure.node(90, 280, s["org"], "cloud")
    figure.line(90, 218, 90, 256)
    figure.text(12, 322, "图中数据为本题配置所需的参数。", 12, fill=MUTED)
    figure.write("assets/router_config/q%d_topology.png" % number)


def pos_facts(number, s):
    facts = ["POS3/0：%s/30，%s 帧格式" % (s["pos"].ip, "SDH" if s["sdh"] else "SONET"),
             "带宽 %sGbps，CRC 32 位校验" % s["speed"]] + (
                 ["Loopback 0：%s/32" % s["loop"]] if s["loopback"] else []) + [
             "%s（OSPF area 0）：%s" % (s["org"], s["wide"] if "network16" in POS_BLANKS[number] else s["campus"]),
             "缺省路由下一跳（%s）：%s" % (s["outside"], s["next_hop"])]
    if number == 6:
        facts.append("R5 拨号用户地址池起始 202.113.7.16")
    return facts


def rule_for(number, index, expected):
    if number == 19 and index == 0:
        return nr.any_command_rule(["crc 32", "crc 16"], 3)
    if number == 17 and index in (1, 2):
        return nr.rule("vlan_pair", 3, "第1处填 “130 5/2”、第2处填 “222 5/8” 得6分；两处可互换"
                       if index == 1 else "第1处填 “222 5/8”、第2处填 “130 5/2” 得6分；两处可互换",
                       other_position=2 if index == 1 else 1)
    return nr.command_rule(expected, 3)


def questions():
    texts, rules, answers = {}, {}, {}
    for number in range(1, 37):
        if number in (7, 15, 17):
            lines, expected, facts = switch_listing(number)
        elif number in DHCP_BLANKS:
            lines, expected, facts = dhcp_listing(number)
        elif number == 11:
            s = scenario(11)
            pool = ["blank", prompt(11, "R1", "config"), " 211.152.83.200 211.152.83.254"]
            dhcp = ["R1的DHCP配置", pool, ["blank", prompt(11, "R1", "config"), " office"],
                    prompt(11, "R1", "dhcp-config") + "network 211.152.83.0 255.255.255.0",
                    ["blank", prompt(11, "R1", "dhcp-config"), " 211.152.83.1"],
                    ["blank", prompt(11, "R1", "dhcp-config") + "lease ", ""], prompt(11, "R1", "dhcp-config") + "exit"]
            r3_part = ["R3的POS接口配置", prompt(11, "R3", "config") + "interface pos3/0",
                       prompt(11, "R3", "config-if") + "bandwidth " + s["bandwidth"],
                       prompt(11, "R3", "config-if") + "ip address %s %s" % (s["pos"].ip, s["pos"].netmask),
                       ["blank", prompt(11, "R3", "config-if"), " 32"], prompt(11, "R3", "config-if") + "pos framing sdh",
                       prompt(11, "R3", "config-if") + "pos flag s1s0 2", prompt(11, "R3", "config-if") + "no shutdown",
                       prompt(11, "R3", "config-if") + "exit"]
            lines = dhcp + r3_part
            expected = ["ip dhcp excluded-address", "ip dhcp pool", "default-router", "0 5 30", "crc"]
            facts = ["办公网 211.152.83.0/24，网关 .1", "不参与分配 .200～.254，地址池名 office", "租期 5 小时 30 分钟",
                     "R3 POS3/0：%s/30，SDH，CRC 32 位校验" % s["pos"].ip]
            lines = fit(lines, BLOCK_COUNTS[10], 11)
        else:
            lines, expected, s = pos_listing(number)
            facts = pos_facts(number, s)
        if number != 11:
            lines = fit(lines, BLOCK_COUNTS[number - 1], number)
        texts[str(number)] = {"intro": intro(number), "blocks": lines}
        draw(number, facts)
        if number <= 20:
            rules[str(number)] = [rule_for(number, i, text) for i, text in enumerate(expected)]
        else:
            answers[str(number)] = expected
    return texts, rules, answers


def title(number):
    """The scenario text of router question `number`, which the built-in catalogue of the page carries (the
    application names the same facts as the figure and the listing)."""
    if number == 1:
        return "如下图所示，某校园网使用10Gbps的POS技术与CERNET相连，校园网内部使用OSPF路由协议，与CERNET连接使用静态路由协议。"
    if number == 7:
        return ("如下图所示，有2台计算机连接在一台Cisco 3524交换机上，它们分别被划分在ID号为100，VLAN名为VLAN10和ID号为200，"
                "VLAN名为VLAN11中，交换机的g0/1端口连接一台路由器，使用的VLAN协议是IEEE标准协议。")
    if number == 15:
        return ("如下图所示，某图书馆网络的核心交换机是一台Catalyst 6500，需建立VTP域campus并工作在透明模式，划分VLAN 10和"
                "VLAN 20，并将3/8端口设置为使用IEEE 802.1Q封装的中继端口，只允许这两个VLAN通过。")
    if number == 17:
        return ("如下图所示，一台Catalyst 6500交换机的5/2端口属于VLAN 130，5/8端口属于VLAN 222，5/24端口连接上联交换机，"
                "需设置为使用IEEE 802.1Q封装的中继端口，并只允许VLAN 130和VLAN 222通过。")
    s = scenario(number)
    if number in DHCP_BLANKS or number == 11:
        pool = "211.152.83.0/24" if number == 11 else "213.%d.%d.0/24" % (90 + number, 100 + number)
        text = ("如下图所示，某%s的路由器R1作为DHCP服务器，为办公网和业务网的主机动态分配IP地址，图中给出了办公网%s的"
                "地址池参数" % (s["org"], pool))
        if number == 11:
            text += "；R3通过%sGbps的POS接口与CERNET相连" % s["speed"]
        return text + "。"
    framing = "SDH" if s["sdh"] else "SONET"
    inside = s["wide"] if "network16" in POS_BLANKS[number] else s["campus"]
    text = ("如下图所示，某%s使用%sGbps的POS技术与%s相连，POS接口的帧格式为%s，%s内部（%s）使用OSPF路由协议，与%s连接使用"
            "静态路由协议" % (s["org"], s["speed"], s["outside"], framing, s["org"], inside, s["outside"]))
    if number == 6:
        text += "；另有一台Cisco 2511路由器R5作为拨号访问服务器，为拨号用户分配从202.113.7.16开始的IP地址"
    if s["loopback"]:
        text += "；R3上还配置了一个Loopback接口，地址为%s" % s["loop"]
    return text + "。"
