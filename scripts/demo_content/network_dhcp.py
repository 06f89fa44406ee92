"""The 36 DHCP questions of subject 35: captured DHCP exchanges in the layouts the page draws (numbers 1 to 21 as
texts, 22 to 36 as pictures drawn into assets/dhcp_protocol/qN_capture.png) with five blanks each, and their
rules. Every answer can be read off another part of the same figure."""

import ipaddress

from demo_content import network_rules as nr
from demo_content.figures import Figure, HEADER, INK, MARK

PING_RENEW = [7, 8, 10, 14, 16, 17, 18, 19, 20]
CAPTURE_IPCONFIG = [3, 11, 12, 13, 15, 21]
MARKS = "①②③④⑤"


def scenario(number):
    """Client, server, gateway and DNS server of question `number` in a /24 of its own."""
    second = [16, 20, 31, 100, 168, 110][number % 6]
    first = 172 if second < 32 else 10 if second == 100 else 192 if second == 168 else 211
    third = 10 + number * 3
    net = ipaddress.ip_network("%d.%d.%d.0/24" % (first, second, third))
    host = lambda last: str(net.network_address + last)  # noqa: E731
    mac = "-".join("%02X" % value for value in (0x00, 0x1A + number, 0x2B, 0x3C + number, 0x4D, 0x50 + number))
    return {"client": host(20 + number), "server": host(2), "gateway": host(1), "dns": host(3),
            "mask": "255.255.255.0", "mac": mac, "hex": mac.replace("-", ""), "lease": 8 + number % 5,
            "times": ["10:%02d:%02d" % (number, 1 + i) for i in range(6)]}


def ipconfig_plain(s):
    return ["Ethernet adapter 本地连接:",
            "   Physical Address. . . . . . . . . : %s" % s["mac"],
            "   DHCP Enabled. . . . . . . . . . . : Yes",
            "   IP Address. . . . . . . . . . . . : %s" % s["client"],
            "   Subnet Mask . . . . . . . . . . . : %s" % s["mask"],
            "   Default Gateway . . . . . . . . . : %s" % s["gateway"],
            "   DHCP Server . . . . . . . . . . . : %s" % s["server"],
            "   DNS Servers . . . . . . . . . . . : %s" % s["dns"]]


def ack_lines(s):
    return [["text", "DHCP: Boot record type          = 2 (Reply)"],
            ["text", "DHCP: Message Type             = 5 (DHCP Ack)"],
            ["text", "DHCP: Client self-assigned address = [%s]" % s["client"]],
            ["text", "DHCP: Client hardware address  = %s" % s["hex"]],
            ["text", "DHCP: Subnet mask              = %s" % s["mask"]],
            ["text", "DHCP: Gateway address          = %s" % s["gateway"]],
            ["text", "DHCP: Domain Name Server address = %s" % s["dns"]]]


def type_rule(name):
    return nr.any_command_rule([name, "dhcp " + name], 2)


def ping_renew(number, s=None):
    """A ping to the gateway, a release and a renewal: the addresses of `s`, else the question's scenario."""
    s = s or scenario(number)
    texts = {
        "summary_rows": [
            ["1", s["client"], s["gateway"], "ICMP: Echo, (ping) request"],
            ["2", s["gateway"], s["client"], "ICMP: Echo reply"],
            ["3", s["client"], s["server"], "DHCP:Request, Type:DHCP release"],
            ["4", "0.0.0.0", "255.255.255.255", ["DHCP:Request, Type: ", ""]],
            ["5", None, None, ["DHCP:Reply,   Type: ", ""]],
        ],
        "packet_lines": [
            ["text", "DHCP: Boot record type          = 2 (Reply)"],
            ["text", "DHCP: Message Type           = 5 (DHCP Ack)"],
            ["blank", "DHCP: Client self-assigned address          = [", "]"],
            ["text", "DHCP: Client hardware address             = %s" % s["hex"]],
            ["text", "DHCP: Server IP address      = %s" % s["server"]],
        ],
    }
    # The client releases its address and asks the same server again, which acknowledges the old address.
    rules = [type_rule("request"), nr.ip_rule(s["server"]), nr.ip_rule("255.255.255.255"), type_rule("ack"),
             nr.ip_rule(s["client"])]
    return texts, rules


def capture_ipconfig(number):
    s = scenario(number)
    timed = number in (3, 21)
    rows = [["1", "0.0.0.0", None, "DHCP:Request, Type:DHCP discover"],
            ["2", None, "255.255.255.255", "DHCP:Reply, Type:DHCP offer"],
            ["3", "0.0.0.0", "255.255.255.255", "DHCP:Request, Type:DHCP request"],
            ["4", s["server"], "255.255.255.255", "DHCP:Reply, Type:DHCP ack"]]
    if timed:
        rows = [row + [s["times"][index]] for index, row in enumerate(rows)]
    texts = {
        "summary_rows": rows,
        "packet_lines": [
            ["text", "DHCP: Boot record type          = 2 (Reply)"],
            ["text", "DHCP: Message Type             = 5 (DHCP Ack)"],
            ["blank", "DHCP: Client hardware address  = ", ""],
            ["text", "DHCP: Your (client) address    = %s" % s["client"]],
            ["text", "DHCP: Gateway address          = %s" % s["gateway"]],
        ],
        "ipconfig_lines": [
            "Ethernet adapter 本地连接:",
            "   Physical Address. . . . . . . . . : %s" % s["mac"],
            ["blank", "   IP Address. . . . . . . . . . . . : ", ""],
            "   Subnet Mask . . . . . . . . . . . : %s" % s["mask"],
            ["blank", "   Default Gateway . . . . . . . . . : ", ""],
            "   DHCP Server . . . . . . . . . . . : %s" % s["server"],
        ],
    }
    rules = [nr.ip_rule("255.255.255.255"), nr.ip_rule(s["server"]), nr.hex_rule(s["mac"]), nr.ip_rule(s["client"]),
             nr.ip_rule(s["gateway"])]
    return texts, rules


def ipconfig_capture(number):
    s = scenario(number)
    texts = {
        "ipconfig_lines": ipconfig_plain(s),
        "summary_rows": [["1", "0.0.0.0", "255.255.255.255", "DHCP:Request, Type:DHCP discover", s["times"][0]],
                         ["2", None, "255.255.255.255", "DHCP:Reply, Type:DHCP offer", s["times"][1]],
                         ["3", "0.0.0.0", "255.255.255.255", "DHCP:Request, Type:DHCP request", s["times"][2]],
                         ["4", s["server"], "255.255.255.255", ["DHCP:Reply, Type:DHCP ", ""], s["times"][3]]],
        "packet_lines": [["text", "DHCP: Message Type             = 5"],
                         ["blank", "DHCP: Subnet mask              = ", ""],
                         ["blank", "DHCP: Domain Name Server address = ", ""],
                         ["blank", "DHCP: Client hardware address  = ", ""]],
    }
    rules = [nr.ip_rule(s["server"]), type_rule("ack"), nr.ip_rule(s["mask"]), nr.ip_rule(s["dns"]),
             nr.hex_rule(s["mac"])]
    return texts, rules


def release_renew_capture(number):
    s = scenario(number)
    t = s["times"]
    texts = {
        "ipconfig_lines": ipconfig_plain(s),
        "summary_rows": [["1", s["client"], None, "DHCP:Request, Type:DHCP release", t[0]],
                         ["2", "0.0.0.0", "255.255.255.255", "DHCP:Request, Type:DHCP discover", t[1]],
                         ["3", None, "255.255.255.255", ["DHCP:Reply, Type:DHCP ", ""], t[2]],
                         ["4", "0.0.0.0", None, "DHCP:Request, Type:DHCP request", t[3]],
                         ["5", s["server"], "255.255.255.255", ["DHCP:Reply, Type:DHCP ", ""], t[4]]],
        "packet_lines": [["text", line[1]] for line in ack_lines(s)[:4]],
    }
    rules = [nr.ip_rule(s["server"]), nr.ip_rule(s["server"]), type_rule("offer"), nr.ip_rule("255.255.255.255"),
             type_rule("ack")]
    return texts, rules


def renew_single_packet(number):
    s = scenario(number)
    texts = {
        "ipconfig_lines": ipconfig_plain(s),
        "packet_lines": [["text", "DHCP: Boot record type          = 2 (Reply)"],
                         ["blank", "IP: Source address             = ", ""],
                         ["blank", "DHCP: Client self-assigned address = [", "]"],
                         ["blank", "DHCP: Client hardware address  = ", ""],
                         ["blank", "DHCP: Gateway address          = ", ""]],
    }
    rules = [type_rule("ack"), nr.ip_rule(s["server"]), nr.ip_rule(s["client"]), nr.hex_rule(s["mac"]),
             nr.ip_rule(s["gateway"])]
    return texts, rules


def picture(number):
    """Questions 22 to 36: the capture as a picture in which ① to ⑤ hide five values; the rules in mark order."""
    s = scenario(number)
    variant = number % 3
    figure = Figure(700, 470)
    figure.box(0, 0, 699, 469, outline=INK)
    figure.box(1, 1, 698, 28, outline=HEADER, fill=HEADER)
    figure.text(10, 15, "Sniffer - 捕获的 DHCP 报文", 14, True, anchor="lm")
    hidden = {}

    def cell(mark, value, kind):
        hidden[mark] = (value, kind)
        return MARKS[mark - 1]

    if variant == 0:
        rows = [["No.", "Source Address", "Dest Address", "Summary"],
                ["1", "0.0.0.0", "255.255.255.255", "DHCP: Request, Type: DHCP discover"],
                ["2", cell(1, s["server"], "ip"), "255.255.255.255", "DHCP: Reply, Type: DHCP offer"],
                ["3", "0.0.0.0", "255.255.255.255", "DHCP: Request, Type: DHCP " + cell(2, "request", "type")],
                ["4", s["server"], cell(3, "255.255.255.255", "ip"), "DHCP: Reply, Type: DHCP ack"]]
        decode = ["DHCP: ----- DHCP Header -----", "DHCP: Boot record type      = 2 (Reply)",
                  "DHCP: Client hardware address = " + cell(4, s["mac"], "hex"),
                  "DHCP: Client self-assigned address = [%s]" % cell(5, s["client"], "ip"),
                  "DHCP: Server identifier     = %s" % s["server"]]
        side = ["ipconfig /all:", "Physical Address : %s" % s["mac"].replace("-", "-"), "IP Address : %s" % s["client"],
                "Default Gateway : %s" % s["gateway"]]
        # The mac is shown in the ipconfig box, so ④ hides it in the decode only.
        side[1] = "Physical Address : %s" % s["mac"]
    elif variant == 1:
        rows = [["No.", "Source Address", "Dest Address", "Summary"],
                ["1", s["client"], s["server"], "DHCP: Request, Type: DHCP release"],
                ["2", "0.0.0.0", "255.255.255.255", "DHCP: Request, Type: DHCP " + cell(1, "discover", "type")],
                ["3", s["server"], "255.255.255.255", "DHCP: Reply, Type: DHCP offer"],
                ["4", "0.0.0.0", "255.255.255.255", "DHCP: Request, Type: DHCP request"],
                ["5", cell(2, s["server"], "ip"), "255.255.255.255", "DHCP: Reply, Type: DHCP ack"]]
        decode = ["DHCP: ----- DHCP Header -----", "DHCP: Message Type          = 5 (DHCP Ack)",
                  "DHCP: Subnet mask           = " + cell(3, s["mask"], "ip"),
                  "DHCP: Gateway address       = " + cell(4, s["gateway"], "ip"),
                  "DHCP: Client hardware address = " + cell(5, s["mac"], "hex")]
        side = ["ipconfig /all:", "Physical Address : %s" % s["mac"], "Subnet Mask : %s" % s["mask"],
                "Default Gateway : %s" % s["gateway"]]
    else:
        rows = [["No.", "Source Address", "Dest Address", "Summary"],
                ["1", s["client"], s["gateway"], "ICMP: Echo, (ping) request"],
                ["2", s["gateway"], s["client"], "ICMP: Echo reply"],
                ["3", s["client"], cell(1, s["server"], "ip"), "DHCP: Request, Type: DHCP release"],
                ["4", "0.0.0.0", "255.255.255.255", "DHCP: Request, Type: DHCP request"],
                ["5", s["server"], "255.255.255.255", "DHCP: Reply, Type: DHCP " + cell(2, "ack", "type")]]
        decode = ["DHCP: ----- DHCP Header -----", "DHCP: Boot record type      = 2 (Reply)",
                  "DHCP: Client self-assigned address = [%s]" % cell(3, s["client"], "ip"),
                  "DHCP: Domain Name Server address = " + cell(4, s["dns"], "ip"),
                  "DHCP: Client hardware address = " + cell(5, s["mac"], "hex")]
        side = ["ipconfig /all:", "Physical Address : %s" % s["mac"], "DHCP Server : %s" % s["server"],
                "DNS Servers : %s" % s["dns"]]
    bottom = figure.table(12, 40, [36, 128, 128, 384], rows, size=12)
    figure.text(12, bottom + 14, "报文 %d 的解码：" % (len(rows) - 1), 14, True)
    for index, line in enumerate(decode):
        figure.text(20, bottom + 42 + index * 24, line, 12, mono=True,
                    fill=MARK if any(m in line for m in MARKS) else INK)
    figure.box(430, bottom + 40, 688, bottom + 40 + 24 * len(side) + 10)
    for index, line in enumerate(side):
        figure.text(438, bottom + 48 + index * 24, line, 12, mono=True)
    figure.text(12, 448, "图中①～⑤处的内容被隐去，请依次填写。", 13)
    figure.write("assets/dhcp_protocol/q%d_capture.png" % number)
    rules = []
    for mark in range(1, 6):
        value, kind = hidden[mark]
        rules.append(nr.ip_rule(value) if kind == "ip" else nr.hex_rule(value) if kind == "hex" else type_rule(value))
    return rules


def questions(written):
    """Texts and rules of every DHCP question; `written` holds the texts and rules of numbers 1, 2 and 5."""
    texts, rules = {}, {}
    for number in range(1, 37):
        if number in written:
            texts[str(number)], rules[str(number)] = written[number]
            continue
        if number >= 22:
            rules[str(number)] = picture(number)
            continue
        if number in PING_RENEW:
            build = ping_renew
        elif number in CAPTURE_IPCONFIG:
            build = capture_ipconfig
        elif number == 4:
            build = ipconfig_capture
        elif number == 6:
            build = release_renew_capture
        else:
            build = renew_single_packet
        texts[str(number)], rules[str(number)] = build(number)
    return texts, rules
