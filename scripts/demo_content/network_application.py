"""The 36 network application questions of subject 35: a campus topology around router RG (drawn into
assets/network_application/qN_topology.png), RG's route table and the sub-questions after it, with rules whose
answers are computed from the topology with ipaddress."""

import ipaddress

from demo_content import network_rules as nr
from demo_content.figures import Figure, INK, MUTED

# Numbers whose route table lists S1 first; numbers 6 and 10 show their first row.
S1_FIRST = {20, 23, 26, 29, 31, 32, 33}
FIXED_FIRST = {6: "59.67.63.240/30", 10: "58.45.63.240/30"}
BASES = ["59.67", "202.113", "10.10", "172.20", "211.81", "61.159", "192.168", "58.45", "10.30", "172.18",
         "202.38", "166.111"]
# The interconnect networks of RG that the titles of questions 5 and 9 reserve (RG takes the first address of
# each, RE and RF the second), and the base and third byte of their other networks.
RESERVED_LINKS = {5: ("172.2", 14, "172.2.14.32/30", "172.2.14.64/30"),
                  9: ("10.10", 25, "10.10.25.32/30", "10.10.25.64/30")}
# Address blocks divided into three subnets: (prefix, host counts of subnets 1 to 3).
BLOCKS = [(25, (50, 20, 20)), (24, (100, 50, 50)), (26, (25, 10, 10)), (24, (120, 60, 60)), (25, (60, 28, 28))]

# The sub-questions after the route table of each number: one token per blank or blank group, in blank order.
# ("attach", router, points), ("attach2", points) for RE and RF together, ("snmp",), ("device", kind, points),
# ("dev_router"|"dev_port", points), ("fw", command, points), ("fixup_contains",), ("fixup",), ("nat",), ("url",),
# ("directory",), ("netflow_router"|"netflow_port", points), ("tcpflag", value), ("tap", variant), ("ips", variant),
# ("contains", fragment, shown, points) and the subnetting group ("subnets", [(what, subnet, points), ...]).
PLANS = {
    1: [("snmp",), ("subnets", [("mask", 1, 1), ("mask", 2, 1), ("mask", 3, 1), ("range", 1, 1), ("range", 2, 1),
                                ("range", 3, 1)])],
    3: [("attach", "RF", 2), ("fixup_contains",), ("url",), ("subnets", [("mask", 3, 1), ("range", 3, 1)])],
    5: [("directory",), ("attach", "RF", 1), ("subnets", [("mask", 1, 1), ("start", 1, 1), ("end", 1, 1),
                                                         ("mask", 3, 1), ("start", 3, 1), ("end", 3, 1)])],
    6: [("ips", 1), ("contains", "rc", "RC", 1), ("contains", "e1", "E1", 1),
        ("subnets", [("mask", 1, 1), ("mask", 2, 1), ("mask", 3, 1), ("start", 1, 0.5), ("end", 1, 0.5),
                     ("start", 2, 0.5), ("end", 2, 0.5), ("start", 3, 0.5), ("end", 3, 0.5)])],
    7: [("attach2", 2), ("fw", "nat", 1), ("fw", "global", 1),
        ("subnets", [("mask", 1, 1), ("mask", 3, 1), ("first", 1, 1), ("last", 2, 1)])],
    8: [("attach", "RF", 2), ("nat",), ("subnets", [("mask", 1, 1), ("mask", 3, 1), ("start", 1, 0.5),
                                                    ("end", 1, 0.5), ("start", 3, 0.5), ("end", 3, 0.5)])],
    9: [("subnets", [("mask", 1, 1), ("start", 1, 0.5), ("end", 1, 0.5), ("mask", 3, 1), ("start", 3, 0.5),
                     ("end", 3, 0.5)]), ("ips", 1), ("contains", "ra", "RA", 1), ("dev_port", 1)],
    11: [("attach", "RF", 2), ("fixup",), ("subnets", [("mask", 1, 1), ("mask", 3, 1), ("last", 1, 1),
                                                       ("first", 3, 1)])],
    12: [("attach", "RF", 2), ("fw", "nat", 1), ("fw", "global", 1),
         ("subnets", [("mask", 1, 1), ("mask", 3, 1), ("last", 1, 1), ("first", 3, 1)])],
    13: [("attach", "RF", 2), ("fw", "nat", 1), ("fw", "global", 1),
         ("subnets", [("mask", 1, 1), ("mask", 3, 1), ("first", 1, 1), ("first", 3, 1)])],
    14: [("attach", "RF", 2), ("ips", 2), ("subnets", [("mask", 1, 1), ("first", 1, 1), ("mask", 3, 1),
                                                       ("last", 3, 1)])],
    15: [("attach", "RE", 2), ("fixup_contains",), ("subnets", [("mask", 1, 1), ("first", 1, 1), ("mask", 3, 1),
                                                                ("first", 3, 1)])],
    16: [("attach", "RE", 2), ("fw", "static", 2), ("subnets", [("mask", 1, 1), ("mask", 3, 1), ("last", 1, 1),
                                                                ("first", 3, 1)])],
    17: [("attach", "RE", 2), ("fw", "global", 2), ("subnets", [("mask", 1, 1), ("mask", 3, 1), ("last", 1, 1),
                                                                ("last", 3, 1)])],
    18: [("attach", "RF", 2), ("device", "ips", 2), ("subnets", [("mask", 1, 1), ("mask", 3, 1), ("first", 1, 1),
                                                                 ("first", 3, 1)])],
    19: [("device", "ips", 2), ("dev_router", 1), ("dev_port", 1),
         ("subnets", [("mask", 1, 1), ("mask", 3, 1), ("first", 1, 1), ("first", 3, 1)])],
    20: [("attach", "RF", 2), ("fw", "static", 2), ("subnets", [("mask", 1, 1), ("mask", 2, 1), ("first", 1, 1),
                                                                ("first", 2, 1)])],
    21: [("device", "tap", 2), ("tap_router", 1), ("tap_port", 1),
         ("subnets", [("mask", 1, 1), ("mask", 3, 1), ("first", 1, 1), ("first", 3, 1)])],
    23: [("attach", "RF", 2), ("fw", "static", 2), ("subnets", [("mask", 1, 1), ("mask", 2, 1), ("last", 1, 1),
                                                                ("last", 3, 1)])],
    25: [("mon_router", 1), ("mon_port", 1), ("tcpflag", "18", "只完成了三次握手"),
         ("subnets", [("mask", 1, 1), ("mask", 3, 1), ("last", 1, 1), ("first", 3, 1)])],
    26: [("mon_router", 1), ("mon_port", 1), ("attach", "RF", 2),
         ("subnets", [("mask", 1, 1), ("mask", 2, 1), ("last", 1, 1), ("last", 2, 1)])],
    27: [("tap", 1), ("mon_router", 1), ("mon_port", 1),
         ("subnets", [("mask", 1, 1), ("mask", 3, 1), ("last", 1, 1), ("last", 3, 1)])],
    28: [("ips", 3), ("dev_router", 1), ("dev_port", 1),
         ("subnets", [("mask", 1, 1), ("mask", 3, 1), ("last", 1, 1), ("last", 3, 1)])],
    29: [("attach", "RF", 2), ("contains", "static", "static", 2),
         ("subnets", [("mask", 1, 1), ("mask", 2, 1), ("last", 1, 1), ("last", 2, 1)])],
    30: [("tap", 2), ("tap_router", 1), ("tap_port", 1),
         ("subnets", [("mask", 1, 1), ("mask", 3, 1), ("last", 1, 1), ("last", 3, 1)])],
    31: [("mon_router", 1), ("mon_port", 1), ("tcpflag", "19", "已正常结束（出现过 SYN、ACK 和 FIN 标志）"),
         ("subnets", [("mask", 1, 1), ("network", 1, 1), ("mask", 3, 1), ("network", 3, 1)])],
    33: [("attach", "RE", 2), ("tap", 1), ("subnets", [("mask", 1, 1), ("mask", 3, 1), ("last", 1, 1),
                                                       ("first", 3, 1)])],
    34: [("tap_router", 1), ("tap_port", 1), ("fw", "static", 2),
         ("subnets", [("mask", 1, 1), ("mask", 2, 1), ("last", 1, 1), ("first", 2, 1)])],
    35: [("dev_router", 1), ("dev_port", 1), ("fw", "static", 2),
         ("subnets", [("mask", 1, 1), ("mask", 3, 1), ("first", 1, 1), ("last", 3, 1)])],
}
PLANS[2] = None  # written by hand below
PLANS[4] = None
PLANS[10] = PLANS[6]
PLANS[22] = PLANS[19]
PLANS[24] = PLANS[21]
PLANS[32] = PLANS[28]
PLANS[36] = PLANS[28]

ORDINALS = {1: "第一", 2: "第二", 3: "第三"}


def scenario(number):
    """The addresses of question `number`'s network."""
    if number == 2:
        base, third = "10.10", 1
    elif number == 4:
        base, third = "172.20", 1
    elif number in FIXED_FIRST:
        base, third = FIXED_FIRST[number].rsplit(".", 2)[0], 63
    elif number in RESERVED_LINKS:
        base, third = RESERVED_LINKS[number][:2]
    else:
        base, third = BASES[number % len(BASES)], 6 + number % 5
    if number in FIXED_FIRST:
        s0_link = ipaddress.ip_network(FIXED_FIRST[number])
        s1_link = ipaddress.ip_network("%s.%d.244/30" % (base, third))
    elif number in RESERVED_LINKS:
        s0_link, s1_link = (ipaddress.ip_network(link) for link in RESERVED_LINKS[number][2:])
    else:
        low = 128 if number in (2, 4) else 4 * (number % 16) + 64
        if number == 4:
            low = 0
        s0_link = ipaddress.ip_network("%s.%d.%d/30" % (base, third, low))
        s1_link = ipaddress.ip_network("%s.%d.%d/30" % (base, third, low + 4))
    step = 4 * (number % 3)
    ra = ["%s.%d.0/24" % (base, 16 + step + i) for i in range(4)]
    rb = ["%s.%d.0/24" % (base, 32 + step + i) for i in range(4)]
    rc = ["%s.%d.%d/25" % (base, 64 + 2 * (number % 4), 128 * i) for i in range(2)]
    rd = ["%s.%d.%d/25" % (base, 65 + 2 * (number % 4), 128 * i) for i in range(2)]
    if number == 2:
        ra = ["10.10.%d.0/24" % (16 + i) for i in range(4)]
        rb = ["10.10.%d.0/24" % (32 + i) for i in range(4)]
        rc = ["10.10.64.0/25", "10.10.64.128/25"]
        rd = ["10.10.65.0/25", "10.10.65.128/25"]
    if number == 4:
        ra = ["172.20.%d.0/24" % (16 + i) for i in range(4)]
        rb = ["172.20.%d.0/24" % (32 + i) for i in range(4)]
        rc = ["172.20.64.0/25", "172.20.64.128/25"]
        rd = ["172.20.65.0/25", "172.20.65.128/25"]
    segment_prefix = [28, 27, 29][number % 3] if number != 2 else 28
    # Questions 5 and 9 subnet the upper half of their third byte, so their segments lie one byte further on.
    segment_third = third + 1 if number in RESERVED_LINKS else third
    rf_segment = ipaddress.ip_network("%s.%d.%d/%d" % (base, segment_third, 192 if number not in (2,) else 64,
                                                      segment_prefix))
    re_segment = ipaddress.ip_network("%s.%d.%d/%d" % (base, segment_third, 224, [29, 28, 27][number % 3]))
    prefix, hosts = BLOCKS[number % len(BLOCKS)]
    if number == 2:
        block = "10.10.35.128/25"
        prefix, hosts = 25, (50, 20, 20)
    elif number == 4:
        block = "172.20.8.0/24"
        prefix, hosts = 24, (120, 60, 60)
    elif number == 5:
        block, prefix, hosts = "172.2.14.128/25", 25, (50, 20, 20)
    elif number == 9:
        block, prefix, hosts = "10.10.25.128/25", 25, (60, 28, 28)
    else:
        block = "%s.%d.%d/%d" % (base, 200 + number % 40, 0 if prefix <= 25 else 64, prefix)
    return {"number": number, "base": base, "s0_link": s0_link, "s1_link": s1_link, "ra": ra, "rb": rb, "rc": rc,
            "rd": rd, "rf_segment": rf_segment, "re_segment": re_segment, "block": ipaddress.ip_network(block),
            "hosts": hosts, "server_router": "RA" if number == 9 else "RC",
            "public_ftp": "%s.%d.%d" % (base, third, 250)}


def route_answers(s):
    """Rows 1 to 6 of RG's route table: the direct /30 links, then the summaries behind RE (S0) and RF (S1)."""
    s1_first = s["number"] in S1_FIRST
    s0_side = [nr.summary(s["ra"]), nr.summary(s["rb"])]
    s1_side = [nr.summary(s["rc"]), nr.summary(s["rd"])]
    a_link, b_link = (s["s1_link"], s["s0_link"]) if s1_first else (s["s0_link"], s["s1_link"])
    a_side, b_side = (s1_side, s0_side) if s1_first else (s0_side, s1_side)
    return [str(a_link), str(b_link)], [str(n) for n in a_side], [str(n) for n in b_side]


def route_rules(s):
    direct, pair_a, pair_b = route_answers(s)
    number = s["number"]
    if number in FIXED_FIRST:
        return [nr.command_rule(direct[1]), nr.pair_rule(2, 4, pair_a), nr.pair_rule(3, 5, pair_b),
                nr.pair_rule(2, 4, pair_a), nr.pair_rule(3, 5, pair_b)]
    second = nr.command_rule(direct[1])
    if number == 3:
        # The table shows "/30" after this blank, so the network alone is the answer.
        network = direct[1].split("/")[0]
        second = nr.rule("command_equals_unsuffixed", 2, "填%s得2分" % nr.quoted([network]), expected=network)
    return [nr.command_rule(direct[0]), second, nr.pair_rule(3, 5, pair_a), nr.pair_rule(4, 6, pair_b),
            nr.pair_rule(3, 5, pair_a), nr.pair_rule(4, 6, pair_b)]


def subnet_stem(s):
    hosts = s["hosts"]
    text = "将%s划分为3个子网，其中第一个子网能容纳%d台主机" % (s["block"], hosts[0])
    if hosts[1] == hosts[2]:
        return text + "，另外两个子网分别能容纳%d台主机（请按子网序号顺序分配网络地址）。" % hosts[1]
    return text + "，第二个子网能容纳%d台主机，第三个子网能容纳%d台主机（请按子网序号顺序分配网络地址）。" % hosts[1:]


def subnet_items_and_rules(s, parts, label):
    subnets = nr.divide(s["block"], s["hosts"])
    items, rules = [label + subnet_stem(s)], []
    row = []
    for what, index, score in parts:
        subnet = subnets[index - 1]
        name = ORDINALS[index] + "个子网"
        if what == "mask":
            row += [name + "的掩码是", None]
            rules.append(nr.mask_rule(subnet.prefixlen, score))
        elif what == "range":
            row += [name + "的可用IP地址段是", None]
            rules.append(nr.range_rule(nr.first_host(subnet), nr.last_host(subnet), score))
        elif what == "start":
            row += [name + "可用IP地址段的起始地址是", None]
            rules.append(nr.ip_rule(nr.first_host(subnet), score))
        elif what == "end":
            row += ["，结束地址是", None]
            rules.append(nr.ip_rule(nr.last_host(subnet), score))
        elif what == "first":
            row += [name + "的第一个可用IP地址是", None]
            rules.append(nr.ip_rule(nr.first_host(subnet), score))
        elif what == "last":
            row += [name + "的最后一个可用IP地址是", None]
            rules.append(nr.ip_rule(nr.last_host(subnet), score))
        elif what == "network":
            row += [name + "的网络地址是", None]
            rules.append(nr.ip_rule(str(subnet.network_address), score))
        if what != "start":
            items.append(row + ["。"])
            row = []
    if s["number"] == 1:
        items.append("（注：IP地址段的起始地址和结束地址间用减号“-”连接，中间不能有空格）")
    return items, rules


def sub_question(s, token, label):
    """The items and rules of one sub-question token."""
    kind = token[0]
    if kind == "attach":
        router, score = token[1], token[2]
        segment = s["rf_segment"] if router == "RF" else s["re_segment"]
        count = nr.attachable_routers(segment, 3)
        return ([[label + "在不改变路由表项的前提下，路由器%s的E0端口所连接的网段%s上最多还可再接入的路由器数量是"
                  % (router, segment), None, "。"]], [nr.command_rule(str(count), score)])
    if kind == "attach2":
        count = nr.attachable_routers(s["re_segment"], 3) + nr.attachable_routers(s["rf_segment"], 3)
        return ([[label + "在不改变路由表项的前提下，路由器RE和RF的E0端口所连接的网段上一共最多还可再接入的路由器数量是",
                  None, "。"]], [nr.command_rule(str(count), token[1])])
    if kind == "snmp":
        return ([[label + "若要用外部管理软件监控路由器RG的运行状态，RG必须支持的网络管理协议是", None, "。"]],
                [nr.rule("command_or_raw_contains", 2, "填%s得2分" % nr.quoted(["SNMP", "简单网络管理协议"]),
                         fragment="snmp", phrase="简单网络管理协议")])
    if kind in ("device", "ips", "tap"):
        if kind == "tap" or (kind == "device" and token[1] == "tap"):
            text = label + "若要监听RG与Internet之间链路上的全部流量，需要串接一种不改变流量的设备，这种设备的名称是"
            if kind == "tap":
                accepted = ["TAP", "分路器"] + (["HUB", "集线器"] if token[1] == 1 else [])
                return [[text, None, "。"]], [nr.rule("match_tap", 2, "填%s得2分" % nr.quoted(accepted),
                                                      variant=token[1])]
            return [[text, None, "。"]], [nr.any_command_rule(["TAP", "分路器"], token[2])]
        text = (label + "若要检测并阻断从Internet进入%s所连接服务器群的攻击，需要串接一种设备，这种设备的名称是"
                % s["server_router"])
        if kind == "ips":
            # The first variant also takes the other Chinese name; the second finds either text inside the answer.
            accepted = ["IPS", "入侵防护系统"] + (["入侵防御系统"] if token[1] == 1 else [])
            standard = ("包含%s得2分" if token[1] == 2 else "填%s得2分") % nr.quoted(accepted, "，或" if token[1] == 2
                                                                              else "，或填")
            return [[text, None, "。"]], [nr.rule("match_ips", 2, standard, variant=token[1])]
        return [[text, None, "。"]], [nr.any_command_rule(["IPS", "入侵防护系统"], token[2])]
    if kind in ("dev_router", "tap_router"):
        router = s["server_router"] if kind == "dev_router" else "RG"
        if label:
            what = ("若要用IPS保护%s所连接的服务器群" % s["server_router"] if kind == "dev_router"
                    else "若要用TAP监听RG与Internet之间链路上的全部流量")
            return [[label + what + "，该设备应串接在路由器", None, "上，"]], [nr.command_rule(router, token[1])]
        return [["该设备应串接在路由器", None, "上，"]], [nr.command_rule(router, token[1])]
    if kind in ("dev_port", "tap_port"):
        port = "E1" if kind == "dev_port" else "E0"
        return [["串接的端口是", None, "。"]], [nr.command_rule(port, token[1])]
    if kind == "contains":
        fragment, shown, score = token[1], token[2], token[3]
        if fragment == "static":
            return ([[label + "若要使Internet上的用户能以公网地址访问内网服务器，防火墙上需要配置的基本命令是", None,
                      "。"]], [nr.contains_rule("static", score, ["static"])])
        if fragment in ("rc", "ra"):
            return [["该设备应串接在路由器", None, "上，"]], [nr.contains_rule(fragment, score, [shown])]
        return [["串接的端口是", None, "。"]], [nr.contains_rule(fragment, score, [shown])]
    if kind == "fw":
        command, score = token[1], token[2]
        texts = {"static": "若要使Internet上的用户能以公网地址访问内网服务器，防火墙上需要配置的命令是",
                 "nat": "若要使内网主机用公网地址访问Internet，防火墙上需配置的两条命令中，指定内网地址的命令是",
                 "global": "与nat命令一起使用、指定公网地址池的防火墙命令是"}
        prefix = label if command != "global" or score == 2 else ""
        return [[prefix + texts[command], None, "。"]], [nr.command_rule(command, score)]
    if kind == "fixup_contains":
        return ([[label + "若要使内网的FTP服务器能被外网访问，防火墙上需启用FTP协议检查的命令是", None, "。"]],
                [nr.contains_rule("fixup", 2, ["fixup protocol ftp 21"])])
    if kind == "fixup":
        return ([[label + "若要使内网的FTP服务器能被外网访问，防火墙上需启用FTP协议检查的命令是", None, "。"]],
                [nr.rule("match_fixup", 2, "填%s得2分" % nr.quoted(["fixup", "fixup protocol ftp"]))])
    if kind == "nat":
        return ([[label + "路由器RG与Internet之间的防火墙把内网地址转换为公网地址，它使用的技术是", None, "。"]],
                [nr.rule("match_nat", 2, "填%s得2分" % nr.quoted(["NAT", "网络地址转换"]))])
    if kind == "url":
        return ([[label + "图(b)是防火墙的地址转换表，外网用户访问内网FTP服务器应使用的URL是", None, "。"]],
                [nr.command_rule("ftp://" + s["public_ftp"], 2)])
    if kind == "directory":
        return ([[label + "内网的Windows域控制器存放域用户信息的服务是", None, "。"]],
                [nr.rule("match_directory", 1, "填%s得1分" % nr.quoted(["AD", "活动目录"]))])
    if kind == "mon_router":
        return [[label + "若要在一台路由器上用Netflow采集内网与Internet之间的全部流量，应在路由器", None, "上，"]], \
            [nr.command_rule("RG", token[1])]
    if kind == "mon_port":
        return [["它的", None, "端口启用Netflow。"]], [nr.command_rule("E0", token[1])]
    if kind == "tcpflag":
        return ([["某条TCP连接%s，它的Netflow记录中TCP_Flag的十进制值是" % token[2], None, "。"]],
                [nr.command_rule(token[1], 2)])
    raise ValueError("unknown sub-question token %r" % (token,))


LABELS = ["（2）", "（3）", "（4）", "（5）"]


def question(number):
    """The texts and rules of application question `number` (2 and 4 are written by hand in texts_2_4)."""
    s = scenario(number)
    rules = route_rules(s)
    items = []
    label_index = 0
    previous = None
    for token in PLANS[number]:
        kind = token[0]
        continues = kind in ("dev_port", "tap_port", "mon_port", "tcpflag") or (
            previous in ("device", "ips", "tap") and (kind in ("dev_router", "tap_router") or (
                kind == "contains" and token[1] in ("rc", "ra", "e1")))) or (
            kind == "contains" and token[1] == "e1") or (kind == "fw" and token[1] == "global" and previous == "fw")
        label = "" if continues else LABELS[label_index]
        label_index += 0 if continues else 1
        previous = kind
        if token[0] == "subnets":
            more_items, more_rules = subnet_items_and_rules(s, token[1], label)
        else:
            more_items, more_rules = sub_question(s, token, label)
        items += more_items
        rules += more_rules
    return {"items": items}, rules


def draw_topology(number, path):
    s = scenario(number)
    figure = Figure(860, 500)
    internet_y, rg_y, mid_y, low_y = 40, 130, 250, 370
    figure.node(430, internet_y, "Internet", "cloud")
    figure.line(430, internet_y + 24, 430, rg_y - 18)
    figure.text(440, 85, "E0", 13, True)
    figure.node(430, rg_y, "RG")
    figure.node(200, mid_y, "RE")
    figure.node(660, mid_y, "RF")
    figure.line(410, rg_y + 18, 220, mid_y - 18)
    figure.line(450, rg_y + 18, 640, mid_y - 18)
    s0, s1 = s["s0_link"], s["s1_link"]
    figure.text(250, 160, "S0 %s" % (s0.network_address + 1), 13, mono=True)
    figure.text(160, 200, "S0 %s" % (s0.network_address + 2), 13, mono=True)
    figure.text(470, 160, "S1 %s" % (s1.network_address + 1), 13, mono=True)
    figure.text(620, 200, "S0 %s" % (s1.network_address + 2), 13, mono=True)
    for x, name, lans in ((90, "RA", s["ra"]), (310, "RB", s["rb"]), (550, "RC", s["rc"]), (770, "RD", s["rd"])):
        parent_x = 200 if x < 430 else 660
        figure.line(parent_x, mid_y + 18, x, low_y - 18)
        figure.node(x, low_y, name)
        for index, lan in enumerate(lans):
            figure.text(x, low_y + 30 + 18 * index, lan, 12, mono=True, anchor="ma")
    figure.text(240, mid_y, "E0 %s" % s["re_segment"], 12, mono=True, fill=MUTED, anchor="lm")
    figure.text(700, mid_y, "E0 %s" % s["rf_segment"], 12, mono=True, fill=MUTED, anchor="lm")
    # The server farm hangs off E1 of its router, on the side with room for the label.
    if s["server_router"] == "RA":
        figure.text(90 + 34, low_y, "E1 → 服务器群", 12, fill=INK, anchor="lm")
    else:
        figure.text(550 - 34, low_y, "服务器群 ← E1", 12, fill=INK, anchor="rm")
    figure.text(12, 480, "RE、RF 的 E0 网段中已有 3 个路由器接口；各路由器之间为点到点链路。", 12, fill=MUTED)
    figure.write(path)


def draw_nat(path):
    s = scenario(3)
    figure = Figure(560, 260)
    figure.text(12, 12, "防火墙地址转换表", 15, True)
    figure.table(12, 44, [120, 150, 150, 120], [
        ["协议", "内部地址", "外部地址", "端口"],
        ["TCP", "%s.%s.10" % (s["base"], 200), s["public_ftp"], "21"],
        ["TCP", "%s.%s.11" % (s["base"], 200), "%s.%s.251" % (s["base"], s["public_ftp"].split(".")[2]), "80"],
    ])
    figure.write(path)
