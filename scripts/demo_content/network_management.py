"""The 36 network-management questions of subject 35: a packet capture drawn into
assets/network_management/qN_sniffer.png (a browser visiting a site, a tracert, a ping or an ftp session) in
which circled marks hide some values, and five blanks on the question lines, with rules whose answers the figure
shows or the addresses give (ipaddress)."""

import ipaddress

from demo_content import network_rules as nr
from demo_content.figures import Figure, HEADER, INK, MUTED

SITES = ["zedo", "kvu", "lanhu", "qingshan", "beiyuan", "donghai", "xiling", "nanshan", "tianhe", "yunmeng"]
MARKS = "①②③④⑤⑥"

# The scenario and the five asks of each number, in blank order (number 1 is written by hand).
PLANS = {
    2: ("browse", ["dns", "port", "f3", "f4", "f5"]),
    3: ("ping", ["cmd", "func_host", "default_port", "f1", "f3"]),
    4: ("ftp", ["cmd", "f3", "f4", "f5", "dns"]),
    5: ("browse", ["func_host", "visited", "f2", "f4", "f6"]),
    6: ("tracert", ["router1", "f1", "f2", "router2", "dns"]),
    7: ("browse", ["host", "http_port", "f2", "f3", "handshake_no"]),
    8: ("tracert", ["func_host", "cmd", "f1", "f2", "f3"]),
    9: ("tracert", ["router2", "f1", "dns", "gateway", "most_hosts"]),
    10: ("tracert", ["router2", "f1", "host", "gateway", "hops"]),
    11: ("tracert", ["host", "dns", "f2", "f3", "f4"]),
    12: ("tracert", ["cmd", "mask_len", "f2", "f3", "func_device"]),
    13: ("tracert", ["dns", "host", "f1", "f2", "f3"]),
    14: ("tracert", ["cmd", "mask_len", "func_device", "f2", "f3"]),
    15: ("tracert", ["host", "dns", "f2", "f3", "f4"]),
    16: ("tracert", ["func_device", "f1", "f3", "f4", "host"]),
    17: ("tracert", ["dns", "host", "f2", "f3", "f4"]),
    18: ("tracert", ["gateway", "func_device", "f2", "f3", "host"]),
    19: ("tracert", ["router2", "f1", "f2", "f3", "named"]),
    20: ("tracert", ["func_device", "gateway", "f2", "f3", "hostname"]),
    21: ("tracert", ["named", "f1", "f3", "f4", "gateway"]),
    22: ("tracert", ["cmd", "dns", "host", "mac_dotted", "named"]),
    23: ("browse", ["url", "dns", "host", "mac_dotted", "web_addresses"]),
    24: ("browse", ["url", "role", "host", "named", "mac_host"]),
    25: ("browse", ["f2", "f3", "host", "answering", "mac_host"]),
    26: ("browse", ["url", "f1", "f5", "mac", "web_addresses"]),
    27: ("browse", ["url", "hostname", "host", "f1", "f3"]),
    28: ("tracert", ["f1", "f2", "f3", "host", "named"]),
    29: ("browse", ["host", "dns", "f1", "f2", "named"]),
    30: ("browse", ["host", "hostname", "f1", "f2", "f3"]),
    31: ("browse", ["f2", "f4", "f5", "web_addresses", "mac_dotted"]),
    32: ("tracert", ["hostname", "f1", "f2", "dns", "cmd"]),
    33: ("browse", ["url_contains", "f3", "f5", "mac", "named"]),
    34: ("browse", ["mac_host", "f1", "f3", "f5", "url"]),
    35: ("tracert", ["gateway", "f2", "f4", "func_device", "host"]),
    36: ("tracert", ["named", "f1", "f2", "cmd", "dns"]),
}
WIRESHARK = {22, 23, 24, 25, 26, 27, 31, 33, 34}
# The sites that answer under two addresses.
TWO_ADDRESSES = {23, 26, 31}


def mac_of(seed):
    """A unicast MAC address: the first byte is even."""
    octets = [(seed * 37 + i * 53) % 256 for i in range(6)]
    octets[0] &= 0xFE
    return "".join("%02X" % octet for octet in octets)


def scenario(number):
    site = SITES[number % len(SITES)]
    if number == 1:
        host, dns, web = "192.168.20.15", "192.168.20.2", "192.168.30.80"
        domain = "example.edu.cn"
    else:
        dns = "211.%d.%d.%d" % (80 + number % 7, 1 + number, 2 + number % 5)
        web = "202.%d.%d.%d" % (120 + number % 9, 10 + number, 30 + number)
        domain = site + ".edu.cn"
    gateway_prefix = [26, 27, 28, 25, 24][number % 5]
    if number != 1:
        # The host sits a few addresses above its gateway, the first address of its subnet.
        subnet = ipaddress.ip_interface("202.%d.%d.%d/%d" % (100 + number, 64 + number, 4 * number,
                                                             gateway_prefix)).network
        host = str(subnet.network_address + 6 + number % 5)
    host_if = ipaddress.ip_interface("%s/%d" % (host, gateway_prefix))
    gateway = str(host_if.network.network_address + 1)
    return {"number": number, "host": host, "dns": dns, "web": web, "site": "www." + domain,
            "mail": "mail." + domain, "mail_ip": web.rsplit(".", 1)[0] + ".%d" % (3 + number % 50),
            "ftp": "ftp." + domain, "gateway": gateway, "mask": str(host_if.network.netmask),
            "web2": web.rsplit(".", 1)[0] + ".%d" % (200 + number),
            "prefix": gateway_prefix, "router2": "202.%d.%d.%d" % (200 + number % 50, 10 + number, 5),
            "host_mac": mac_of(number), "gateway_mac": mac_of(number + 101), "port": 1030 + number,
            "seq": 3176842225 if number == 4 else 1000000 + number * 7919, "seq2": 3674909727 if number == 4
            else 2000000 + number * 104729}


def longest_shared_prefix(first, second):
    """The longest prefix under which both addresses are usable host addresses of one subnet."""
    for prefix in range(30, 0, -1):
        net = ipaddress.ip_interface("%s/%d" % (first, prefix)).network
        if ipaddress.ip_address(second) in net and all(
                ipaddress.ip_address(a) not in (net.network_address, net.broadcast_address) for a in (first, second)):
            return prefix
    raise ValueError("no common subnet")


def fields(kind, s):
    """The hidden values ① to ⑥ of a scenario's figure, with their rules."""
    if kind == "browse":
        return {1: nr.command_rule("SYN"), 2: nr.command_rule("80"), 3: nr.command_rule("HTTP"),
                4: nr.command_rule(str(s["seq"] + 1)), 5: nr.command_rule("53"),
                6: nr.command_rule("ACK")}
    if kind == "tracert":
        return {1: nr.command_rule("ICMP"), 2: nr.command_rule("1"),
                3: nr.command_rule("time exceeded", 2, "Time exceeded"), 4: nr.ip_rule(s["web"]),
                5: nr.command_rule("3"), 6: nr.command_rule("echo reply", 2, "Echo reply")}
    if kind == "ping":
        return {1: nr.command_rule("ICMP"), 2: nr.command_rule("1024"), 3: nr.command_rule("echo reply", 2,
                                                                                           "Echo reply")}
    # ftp: the host's first sequence number and the acknowledgement of the server's, shown with their names.
    return {3: nr.rule("graded", 2, "填“SEQ=%d”得2分；只填“%d”得1分" % (s["seq"], s["seq"]),
                       max_score=2, partial_score=1, full=["seq=%d" % s["seq"]], partial=[str(s["seq"])]),
            4: nr.rule("graded", 2, "填“ACK=%d”得2分；只填“%d”得1分" % (s["seq2"] + 1, s["seq2"] + 1),
                       max_score=2, partial_score=1, full=["ack=%d" % (s["seq2"] + 1)],
                       partial=[str(s["seq2"] + 1)]),
            5: nr.command_rule("21")}


def ask(token, kind, s):
    """The question text of one ask and its rule."""
    if token.startswith("f") and token[1:].isdigit():
        mark = int(token[1:])
        return "图中%s处应该是" % MARKS[mark - 1], fields(kind, s)[mark]
    target = s["site"] if kind in ("browse", "tracert") else s["ftp"]
    asks = {
        "url": ("该主机访问的网站的URL是", nr.any_command_rule([s["site"], "http://" + s["site"]], 2, [s["site"]])),
        "host": ("该主机的IP地址是", nr.ip_rule(s["host"])),
        "dns": ("该主机配置的DNS服务器的IP地址是", nr.ip_rule(s["dns"])),
        "port": ("该主机访问网站使用的服务端口是", nr.command_rule("80")),
        "http_port": ("Web服务器提供HTTP服务的端口是", nr.command_rule("80")),
        "func_host": ("地址为%s的主机的功能是" % s["dns"],
                      nr.rule("command_contains_either", 2, "包含“DNS”或“域名”得2分", fragments=["dns", "域名"])),
        "default_port": ("该服务默认使用的端口是", nr.command_rule("53")),
        "visited": ("该主机访问的网站的IP地址是", nr.ip_rule(s["web"])),
        "handshake_no": ("完成TCP三次握手的报文的编号是", nr.command_rule("5")),
        "router1": ("该主机到达%s经过的第一个路由器的地址是" % target, nr.ip_rule(s["gateway"])),
        "router2": ("该主机到达%s经过的第二个路由器的地址是" % target, nr.ip_rule(s["router2"])),
        "gateway": ("该主机的默认网关是", nr.ip_rule(s["gateway"])),
        # The capture shows the host resolving the names of the hops, so the command ran without -d.
        "cmd": ("该主机执行的命令是", nr.command_rule("tracert " + s["site"])),
        "most_hosts": ("该主机所在子网（掩码%s）最多能容纳的主机数是" % s["mask"],
                       nr.command_rule(str(2 ** (32 - s["prefix"]) - 2))),
        "hops": ("该主机到达%s最少经过的路由器数量是" % target, nr.command_rule("2")),
        "mask_len": ("该主机与其默认网关所在子网的掩码长度最长可为", nr.any_command_rule(
            ["/%d" % longest_shared_prefix(s["host"], s["gateway"]),
             str(longest_shared_prefix(s["host"], s["gateway"]))], 2,
            ["/%d" % longest_shared_prefix(s["host"], s["gateway"])])),
        "func_device": ("地址为%s的设备的功能是" % s["router2"],
                        nr.rule("raw_contains", 2, "包含“路由”得2分", phrase="路由")),
        "named": ("主机%s的IP地址是" % s["mail"], nr.ip_rule(s["mail_ip"])),
        "hostname": ("IP地址为%s的主机名是" % s["web"], nr.command_rule(s["site"])),
        "mac": ("该主机的MAC地址是", nr.mac_rule(s["host_mac"])),
        "mac_dotted": ("该主机的MAC地址是", nr.mac_rule(s["host_mac"], dotted=True)),
        "mac_host": ("MAC地址为%s的主机的IP地址是" % s["host_mac"], nr.ip_rule(s["host"])),
        "role": ("地址为%s的服务器的作用是" % s["dns"], nr.rule(
            "command_equals_or_raw_contains", 2, "填“DNS”或包含“域名”得2分", expected="dns", phrases=["域名"])),
        "answering": ("应答该主机TCP连接请求的主机的IP地址是", nr.ip_rule(s["web"])),
        # The site answers under two addresses (two DNS answers in the decode); either one is right.
        "web_addresses": ("网站%s的IP地址（填写其中一个即可）是" % s["site"], nr.rule(
            "address_contained", 2, "包含%s中任意一个得2分" % nr.quoted([s["web"], s["web2"]], "或"),
            accepted=[s["web"], s["web2"]])),
        "url_contains": ("该主机访问的网站的URL是", nr.contains_rule(s["site"], 2, [s["site"]])),
    }
    if kind == "ping" and token == "cmd":
        full = ["ping -l 1024 " + s["site"], "ping " + s["site"] + " -l 1024"]
        return "该主机执行的命令是", nr.rule("graded", 2, "填“%s”得2分；填“ping %s”得1分" % (full[0], s["site"]),
                                             max_score=2, partial_score=1, full=full, partial=["ping " + s["site"]])
    if kind == "ftp" and token == "cmd":
        return "该主机执行的命令是", nr.command_rule("ftp " + s["ftp"])
    return asks[token]


def lines_for(asks, blanks_per_line):
    """Question lines from (text, rule) asks: each line opens with its sub-question label."""
    lines, index = [], 0
    for line_number, count in enumerate(blanks_per_line):
        segments = ["（%d）%s" % (line_number + 1, asks[index][0])]
        for more in range(1, count):
            segments.append("，" + asks[index + more][0])
        segments.append("。")
        index += count
        lines.append(segments)
    return lines


def packets(kind, s):
    """Rows (No., source, destination, summary) and the decode lines of one scenario; marks stand for hidden
    values."""
    h, d, w, p = s["host"], s["dns"], s["web"], s["port"]
    if kind == "browse":
        rows = [["1", h, d, "DNS: C ID=%d OP=QUERY NAME=%s" % (s["number"] + 11, s["site"])],
                ["2", d, h, "DNS: R ID=%d OP=QUERY STAT=OK NAME=%s" % (s["number"] + 11, s["site"])],
                ["3", h, w, "TCP: D=② S=%d ① SEQ=%d LEN=0 WIN=65535" % (p, s["seq"])],
                ["4", w, h, "TCP: D=%d S=80 SYN ACK=④ SEQ=%d LEN=0 WIN=5840" % (p, s["seq2"])],
                ["5", h, w, "TCP: D=80 S=%d ⑥=%d WIN=65535" % (p, s["seq2"] + 1)],
                ["6", h, w, "③: C Port=%d GET / HTTP/1.1" % p],
                ["7", w, h, "HTTP: R Port=%d HTML Data" % p]]
        decode = ["DLC: Destination = %s, Source = %s" % (s["host_mac"], s["gateway_mac"]),
                  "IP: Source address = %s, Destination address = %s" % (d, h),
                  "UDP: Source port = ⑤ (Domain), Destination port = %d" % (p - 1),
                  "DNS: Answer: NAME=%s ADDR=%s" % (s["site"], w)]
        if s["number"] in TWO_ADDRESSES:
            decode.append("DNS: Answer: NAME=%s ADDR=%s" % (s["site"], s["web2"]))
        decode.append("DNS: Answer: NAME=%s ADDR=%s" % (s["mail"], s["mail_ip"]))
        return rows, decode, 2
    if kind == "tracert":
        rows = [["1", h, d, "DNS: C ID=%d OP=QUERY NAME=%s" % (s["number"] + 21, s["site"])],
                ["2", d, h, "DNS: R ID=%d STAT=OK NAME=%s ADDR=%s" % (s["number"] + 21, s["site"], w)],
                ["3", h, w, "①: Echo  TTL=②"],
                ["4", s["gateway"], h, "ICMP: ③"],
                ["5", h, "④", "ICMP: Echo  TTL=2"],
                ["6", s["router2"], h, "ICMP: Time exceeded"],
                ["7", h, w, "ICMP: Echo  TTL=⑤"],
                ["8", w, h, "ICMP: ⑥"],
                ["9", h, d, "DNS: C ID=%d OP=QUERY NAME=%s" % (s["number"] + 22, s["mail"])],
                ["10", d, h, "DNS: R ID=%d STAT=OK NAME=%s ADDR=%s" % (s["number"] + 22, s["mail"], s["mail_ip"])]]
        decode = ["DLC: Destination = %s, Source = %s" % (s["host_mac"], s["gateway_mac"]),
                  "IP: Source address = %s, Destination address = %s" % (s["gateway"], h),
                  "IP: Time to live = 255",
                  "ICMP: Type = 11 (Time exceeded)"]
        return rows, decode, 4
    if kind == "ping":
        rows = [["1", h, d, "DNS: C ID=31 OP=QUERY NAME=%s" % s["site"]],
                ["2", d, h, "DNS: R ID=31 STAT=OK NAME=%s ADDR=%s" % (s["site"], w)],
                ["3", h, w, "①: Echo, (ping) request  LEN=②"],
                ["4", w, h, "ICMP: ③  LEN=1024"],
                ["5", h, w, "ICMP: Echo, (ping) request  LEN=1024"],
                ["6", w, h, "ICMP: Echo reply  LEN=1024"]]
        decode = ["DLC: Destination = %s, Source = %s" % (s["gateway_mac"], s["host_mac"]),
                  "IP: Source address = %s, Destination address = %s" % (h, d),
                  "UDP: Destination port = 53 (Domain)"]
        return rows, decode, 1
    f = w
    rows = [["1", h, d, "DNS: C ID=41 OP=QUERY NAME=%s" % s["ftp"]],
            ["2", d, h, "DNS: R ID=41 STAT=OK NAME=%s ADDR=%s" % (s["ftp"], f)],
            ["3", h, f, "TCP: D=⑤ S=%d SYN ③ LEN=0 WIN=65535" % p],
            ["4", f, h, "TCP: D=%d S=21 SYN ACK=%d SEQ=%d LEN=0" % (p, s["seq"] + 1, s["seq2"])],
            ["5", h, f, "TCP: D=21 S=%d ④ WIN=65535" % p],
            ["6", f, h, "FTP: R PORT=%d 220 Service ready" % p]]
    decode = ["DLC: Destination = %s, Source = %s" % (s["gateway_mac"], s["host_mac"]),
              "IP: Source address = %s, Destination address = %s" % (h, d),
              "UDP: Destination port = 53 (Domain)"]
    return rows, decode, 1


def draw(number, kind, s, width, height):
    figure = Figure(width, height)
    tool = "Wireshark" if number in WIRESHARK else "Sniffer"
    figure.box(0, 0, width - 1, height - 1, outline=INK)
    figure.box(1, 1, width - 2, 28, outline=HEADER, fill=HEADER)
    figure.text(10, 15, "%s - 捕获的数据包（本机 %s）" % (tool, s["host"]), 14, True, anchor="lm")
    rows, decode, selected = packets(kind, s)
    columns = [50, 150, 150, width - 50 - 150 - 150 - 24]
    bottom = figure.table(12, 40, columns, [["No.", "Source Address", "Dest Address", "Summary"]] + rows, size=13,
                          selected=selected - 1)
    figure.text(12, bottom + 12, "报文 %d 的解码：" % selected, 14, True)
    for index, line in enumerate(decode):
        figure.text(24, bottom + 40 + index * 24, line, 13, mono=True)
    figure.text(12, height - 24, "图中①～⑥处的信息已被删除。本机所在子网掩码为 %s。" % s["mask"], 12, fill=MUTED)
    figure.write("assets/network_management/q%d_sniffer.png" % number)


def questions(written, boxes):
    """Texts and rules of every network-management question; `written` holds number 1's, `boxes` the image boxes
    and blanks per line of every number."""
    texts, rules = {}, {}
    for number in range(1, 37):
        width, height, per_line = boxes[number]
        s = scenario(number)
        if number == 1:
            texts["1"], rules["1"] = written
            draw(1, "browse", s, width, height)
            continue
        kind, tokens = PLANS[number]
        asks = [ask(token, kind, s) for token in tokens]
        texts[str(number)] = {"question_lines": lines_for(asks, per_line)}
        rules[str(number)] = [rule for _, rule in asks]
        draw(number, kind, s, width, height)
    return texts, rules
