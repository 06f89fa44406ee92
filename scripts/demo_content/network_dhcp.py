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
    server_mac = "-".join("%02X" % value for value in (0x00, 0x0C, 0x29, 0x10 + number, 0x5E, 0x70 + number))
    return {"client": host(20 + number), "server": host(2), "gateway": host(1), "dns": host(3),
            "mask": "255.255.255.0", "mac": mac, "hex": mac.replace("-", ""), "lease": 8 + number % 5,
            "net": str(net), "server_hex": server_mac.replace("-", ""),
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


def type_rule(name, prefixed=True):
    """A message-type blank: after "Type:DHCP " the type word alone is the answer; after "Type: " the type may be
    written with or without its "DHCP"."""
    if prefixed:
        return nr.command_rule(name, 2)
    return nr.any_command_rule([name, "dhcp " + name], 2, [name, "DHCP " + name])


# The two renewals after a ping to a host outside the client's network, and that host.
OUTSIDE_PINGS = {16: "202.113.64.166", 19: "211.81.20.200"}


def ping_renew(number, s=None):
    """A ping, a release and a renewal: the addresses of `s`, else the question's scenario. Question 2's summary
    leaves the whole type open ("Type: "), the others only the type word ("Type:DHCP ")."""
    s = s or scenario(number)
    target = OUTSIDE_PINGS.get(number, s["gateway"])
    prefix = "Type: " if number == 2 else "Type:DHCP "
    texts = {
        "summary_rows": [
            ["1", s["client"], target, "ICMP: Echo, (ping) request"],
            ["2", target, s["client"], "ICMP: Echo reply"],
            ["3", s["client"], s["server"], "DHCP:Request, Type:DHCP release"],
            ["4", "0.0.0.0", "255.255.255.255", ["DHCP:Request, " + prefix, ""]],
            ["5", None, None, ["DHCP:Reply,   " + prefix, ""]],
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
    prefixed = number != 2
    rules = [type_rule("request", prefixed), nr.ip_rule(s["server"]), nr.ip_rule("255.255.255.255"),
             type_rule("ack", prefixed), nr.ip_rule(s["client"])]
    return texts, rules


# The capture-and-ipconfig questions whose decoded packet hides the client's MAC address, and how its rule
# compares it (the others hide the DNS server there).
CAPTURE_MAC = {3: "hex", 11: "mac", 12: "mac", 15: "mac", 21: "hex"}


def capture_ipconfig(number):
    s = scenario(number)
    timed = number in (3, 21)
    rows = [["1", "0.0.0.0", None, "DHCP:Request, Type:DHCP discover"],
            ["2", None, "255.255.255.255", "DHCP:Reply, Type:DHCP offer"],
            ["3", "0.0.0.0", "255.255.255.255", "DHCP:Request, Type:DHCP request"],
            ["4", s["server"], "255.255.255.255", "DHCP:Reply, Type:DHCP ack"]]
    if timed:
        rows = [row + [s["times"][index]] for index, row in enumerate(rows)]
    mac = CAPTURE_MAC.get(number)
    hidden = (["blank", "DHCP: Client hardware address  = ", ""] if mac else
              ["blank", "DHCP: Domain Name Server address = ", ""])
    texts = {
        "summary_rows": rows,
        "packet_lines": [
            ["text", "DHCP: Boot record type          = 2 (Reply)"],
            ["text", "DHCP: Message Type             = 5 (DHCP Ack)"],
            hidden,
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
            "   DNS Servers . . . . . . . . . . . : %s" % s["dns"],
        ],
    }
    hidden_rule = (nr.hex_rule(s["mac"]) if mac == "hex" else nr.mac_rule(s["mac"]) if mac == "mac"
                   else nr.ip_rule(s["dns"]))
    rules = [nr.ip_rule("255.255.255.255"), nr.ip_rule(s["server"]), hidden_rule, nr.ip_rule(s["client"]),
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
                         ["blank", "DHCP: Gateway address          = ", ""]],
    }
    rules = [nr.ip_rule(s["server"]), type_rule("ack"), nr.ip_rule(s["mask"]), nr.ip_rule(s["dns"]),
             nr.ip_rule(s["gateway"])]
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
                         ["blank", "DHCP: Domain Name Server address = ", ""],
                         ["blank", "DHCP: Gateway address          = ", ""]],
    }
    rules = [type_rule("ack"), nr.ip_rule(s["server"]), nr.ip_rule(s["client"]), nr.ip_rule(s["dns"]),
             nr.ip_rule(s["gateway"])]
    return texts, rules


# The pictures of questions 22 to 36: which exchange each shows (the number modulo 3) and the places ① to ⑤
# hide, in the order the picture shows them. A type place ends "DHCP " + mark ("type") or ": " + mark
# ("type_open"); "mac" places are compared by their hex digits.
PICTURE_MARKS = {number: places.split() for number, places in {
    22: "r1_dst type r3_src dec_mask dec_gateway", 23: "r1_dst r3_dst type dec_client mac",
    24: "r2_src type r4_dst mac side_mac", 25: "r1_dst type_open r3_src dec_gateway mac",
    26: "r1_dst r3_dst type dec_dns mac", 27: "r2_src type r4_dst mac dec_client",
    28: "r1_dst type_open dec_mask dec_gateway mac", 29: "r3_dst type dec_client dec_dns mac",
    30: "r2_src type r4_dst dec_client dec_gateway", 31: "type_open r3_src dec_mask dec_gateway mac",
    32: "r1_dst r3_dst dec_client dec_dns dec_gateway", 33: "r2_src r4_dst dec_client dec_gateway dec_dns",
    34: "r1_dst type_open r3_src dec_mask dec_gateway", 35: "r1_dst r3_dst dec_client dec_gateway dec_dns",
    36: "r2_src type_open r4_dst mac dec_client"}.items()}


def picture_packets(number):
    """The summary rows (with the type place), decoded packet and ipconfig box of picture `number`, each value
    a (place, value) pair where a mark may stand, and the number of the decoded packet."""
    s = scenario(number)
    variant = number % 3
    typed = lambda head, word: (head, ("type", word))  # noqa: E731
    if variant == 0:
        rows = [["1", "0.0.0.0", "255.255.255.255", "DHCP: Request, Type: DHCP discover"],
                ["2", ("r2_src", s["server"]), "255.255.255.255", "DHCP: Reply, Type: DHCP offer"],
                ["3", "0.0.0.0", "255.255.255.255", typed("DHCP: Request, Type: ", "request")],
                ["4", s["server"], ("r4_dst", "255.255.255.255"), "DHCP: Reply, Type: DHCP ack"]]
        decode = [("DLC: Destination = %s, Source = %s" % (s["hex"], s["server_hex"]),),
                  ("DHCP: Boot record type      = 2 (Reply)",),
                  ("DHCP: Client hardware address = ", ("mac", s["mac"])),
                  ("DHCP: Client self-assigned address = [", ("dec_client", s["client"]), "]"),
                  ("DHCP: Gateway address       = ", ("dec_gateway", s["gateway"])),
                  ("DHCP: Domain Name Server address = ", ("dec_dns", s["dns"]))]
        side = [("ipconfig /all:",), ("Physical Address : ", ("side_mac", s["mac"])),
                ("Default Gateway : %s" % s["gateway"],)]
    elif variant == 1:
        rows = [["1", s["client"], ("r1_dst", s["server"]), "DHCP: Request, Type: DHCP release"],
                ["2", "0.0.0.0", "255.255.255.255", typed("DHCP: Request, Type: ", "discover")],
                ["3", ("r3_src", s["server"]), "255.255.255.255", "DHCP: Reply, Type: DHCP offer"],
                ["4", "0.0.0.0", "255.255.255.255", "DHCP: Request, Type: DHCP request"],
                ["5", s["server"], "255.255.255.255", "DHCP: Reply, Type: DHCP ack"]]
        decode = [("DHCP: Message Type          = 5 (DHCP Ack)",),
                  ("DHCP: Subnet mask           = ", ("dec_mask", s["mask"])),
                  ("DHCP: Gateway address       = ", ("dec_gateway", s["gateway"])),
                  ("DHCP: Client hardware address = ", ("mac", s["mac"]))]
        side = [("ipconfig /all:",), ("Physical Address : %s" % s["mac"],), ("Subnet Mask : %s" % s["mask"],),
                ("Default Gateway : %s" % s["gateway"],)]
    else:
        rows = [["1", s["client"], s["gateway"], "ICMP: Echo, (ping) request"],
                ["2", s["gateway"], s["client"], "ICMP: Echo reply"],
                ["3", s["client"], ("r3_dst", s["server"]), "DHCP: Request, Type: DHCP release"],
                ["4", "0.0.0.0", "255.255.255.255", "DHCP: Request, Type: DHCP request"],
                ["5", s["server"], "255.255.255.255", typed("DHCP: Reply, Type: ", "ack")]]
        rows[0][2] = ("r1_dst", s["gateway"])
        decode = [("DHCP: Boot record type      = 2 (Reply)",),
                  ("DHCP: Client self-assigned address = [", ("dec_client", s["client"]), "]"),
                  ("DHCP: Gateway address       = ", ("dec_gateway", s["gateway"])),
                  ("DHCP: Domain Name Server address = ", ("dec_dns", s["dns"])),
                  ("DHCP: Client hardware address = ", ("mac", s["mac"]))]
        side = [("ipconfig /all:",), ("Physical Address : %s" % s["mac"],), ("DHCP Server : %s" % s["server"],),
                ("DNS Servers : %s" % s["dns"],)]
    return rows, decode, side, len(rows)


def picture(number):
    """Questions 22 to 36: the capture as a picture in which ① to ⑤ hide five values; the rules in mark order."""
    places = PICTURE_MARKS[number]
    rows, decode, side, decoded = picture_packets(number)
    rules = []

    def shown(item):
        """The text of a cell or line part: a mark where the picture hides the value, else the value."""
        if isinstance(item, str):
            return item
        place, value = item
        if place == "type":
            open_type = "type_open" in places
            if ("type" in places or open_type):
                rules.append(type_rule(value, not open_type))
                return ("" if open_type else "DHCP ") + MARKS[len(rules) - 1]
            return "DHCP " + value
        if place in places:
            if place in ("mac", "side_mac"):
                rules.append(nr.hex_rule(value))
            else:
                rules.append(nr.ip_rule(value))
            return MARKS[len(rules) - 1]
        return value

    figure = Figure(700, 510)
    figure.box(0, 0, 699, 509, outline=INK)
    figure.box(1, 1, 698, 28, outline=HEADER, fill=HEADER)
    figure.text(10, 15, "Sniffer - 捕获的 DHCP 报文", 14, True, anchor="lm")
    table = [["No.", "Source Address", "Dest Address", "Summary"]]
    for row in rows:
        cells = []
        for cell in row:
            if isinstance(cell, tuple) and isinstance(cell[0], str) and isinstance(cell[1], tuple):
                cells.append(cell[0] + shown(cell[1]))
            else:
                cells.append(shown(cell))
        table.append(cells)
    bottom = figure.table(12, 40, [36, 128, 128, 384], table, size=12)
    figure.text(12, bottom + 14, "报文 %d 的解码：" % decoded, 14, True)
    for index, parts in enumerate(decode):
        line = "".join(shown(part) for part in parts)
        figure.text(20, bottom + 42 + index * 24, line, 12, mono=True,
                    fill=MARK if any(m in line for m in MARKS) else INK)
    figure.box(430, bottom + 40 + 24 * len(decode) + 4, 688, bottom + 40 + 24 * (len(decode) + len(side)) + 14)
    for index, parts in enumerate(side):
        figure.text(438, bottom + 48 + 24 * (len(decode) + index) + 4, "".join(shown(part) for part in parts), 12,
                    mono=True)
    figure.text(12, 482, "图中①～⑤处的内容被隐去，请依次填写。", 13)
    figure.write("assets/dhcp_protocol/q%d_capture.png" % number)
    if len(rules) != 5:
        raise ValueError("DHCP picture %d hides %d values, not 5" % (number, len(rules)))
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


def title(number):
    """The text above DHCP question `number`'s figure, which the built-in catalogue of the page carries: what
    was captured where, in the words of the figure."""
    if number == 1:
        return ("如下图所示，一台新接入网络的DHCP客户机开机后与DHCP服务器交换了2个报文，图中给出了第1条报文的解码，"
                "请补充图中空白处的信息。")
    if number == 5:
        return "如下图所示，在某DHCP客户机上捕获了6个报文，并对第5条报文进行了分析。"
    if number == 34:
        return "请分析下图中的DHCP协议报文信息，并补全图中①~⑤空白处的内容。"
    net = "10.20.30.0/24" if number == 2 else scenario(number)["net"]
    if number in PING_RENEW or number == 2:
        target = OUTSIDE_PINGS.get(number)
        ping = ("先执行“ping %s”测试与校外服务器的连通性" % target if target
                else "先ping默认网关%s" % (ipaddress.ip_network(net).network_address + 1))
        return ("如下图所示，在网络%s中的某台DHCP客户机上%s，再依次执行ipconfig /release和ipconfig /renew命令，用Sniffer"
                "捕获了5个报文并对第5条报文进行了解码，请补充图中空白处的信息。" % (net, ping))
    if number in CAPTURE_IPCONFIG:
        return ("如图(a)所示，在网络%s中的某台DHCP客户机上用Sniffer捕获了4个报文并对第4条报文进行了解码，图(b)是该客户机"
                "执行ipconfig /all得到的信息，请补充图中空白处的信息。" % net)
    if number == 4:
        return ("图(a)是网络%s中某台DHCP客户机执行ipconfig /all得到的信息，图(b)是在该客户机上用Sniffer捕获的4个报文及"
                "第4条报文的解码，请补充图中空白处的信息。" % net)
    if number == 6:
        return ("图(a)是网络%s中某台DHCP客户机执行ipconfig /all得到的信息，在该客户机上依次执行ipconfig /release和"
                "ipconfig /renew命令后捕获了图(b)所示的5个报文，请补充图中空白处的信息。" % net)
    if number == 9:
        return ("图(a)是网络%s中某台DHCP客户机执行ipconfig /all得到的信息，图(b)是该客户机续租地址时捕获的DHCP服务器应答"
                "报文及其解码，请补充图中空白处的信息。" % net)
    how = {0: "用Sniffer捕获了4个报文", 1: "依次执行ipconfig /release和ipconfig /renew命令，用Sniffer捕获了5个报文",
           2: "先ping默认网关，再依次执行ipconfig /release和ipconfig /renew命令，用Sniffer捕获了5个报文"}[number % 3]
    count = 4 if number % 3 == 0 else 5
    return ("如下图所示，在网络%s中的某台DHCP客户机上%s，并对第%d条报文进行了解码，图中①～⑤处的内容被隐去，请依次填写。"
            % (net, how, count))
