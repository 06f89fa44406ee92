"""The network questions of subject 35 beyond the built-in IP-planning tables: the texts of the DHCP, network-
management, router and application questions (network_question_texts.json), their rule table
(network_scoring_rules.json) and the figures their layouts show. Answers that follow from addresses are computed
with ipaddress (demo_content/network_rules.py)."""

import os
import re

from demo_content import network_application, network_dhcp, network_management, network_router
from demo_content import network_rules as nr
from demo_content.common import write_json

# The image box and blanks per question line of each network-management number, as the page lays them out.
MANAGEMENT_BOXES = dict(enumerate([
    (1026, 740, [1, 1, 2, 1]), (880, 520, [2, 3]), (1080, 500, [1, 2, 1, 1]), (880, 530, [1, 3, 1]),
    (880, 520, [2, 3]), (930, 585, [1, 2, 1, 1]), (880, 520, [2, 2, 1]), (930, 590, [2, 3]),
    (860, 545, [1, 1, 2, 1]), (860, 545, [1, 1, 2, 1]), (860, 545, [2, 3]), (930, 590, [2, 2, 1]),
    (860, 545, [2, 3]), (860, 545, [2, 1, 2]), (860, 545, [2, 3]), (930, 590, [1, 3, 1]),
    (930, 590, [1, 1, 3]), (930, 590, [1, 1, 2, 1]), (930, 590, [1, 3, 1]), (930, 590, [1, 1, 2, 1]),
    (930, 590, [1, 1, 2, 1]), (1160, 580, [1, 1, 2, 1]), (1210, 590, [1, 1, 2, 1]), (1210, 590, [1, 2, 1, 1]),
    (1210, 590, [2, 1, 1, 1]), (1210, 590, [1, 2, 1, 1]), (1210, 590, [1, 2, 2]), (930, 590, [3, 1, 1]),
    (805, 505, [2, 2, 1]), (790, 500, [2, 3]), (1210, 590, [3, 1, 1]), (930, 590, [1, 2, 1, 1]),
    (1360, 640, [1, 2, 1, 1]), (990, 500, [1, 3, 1]), (860, 520, [1, 2, 1, 1]), (970, 480, [1, 2, 1, 1])], 1))


def written_texts():
    """The hand-written figure texts: DHCP question 1's request with its blank pair and question 5's six packets
    with the acknowledgement decoded and four sub-questions (question 2, a renewal after a ping, has the addresses below); network-management question 1's lines; the
    sub-questions of application questions 2 and 4 (with its subnet table)."""
    question_1 = {
        "summary_rows": [["1", "DHCP:Request, Type:DHCP ", ""], ["2", "DHCP:Reply,   Type:DHCP ", ""]],
        "packet_lines": [
            ["text", "DLC: Ethertype = 0800, size = 590 bytes"],
            ["blank_pair", "IP:  Destination Address = ", " , Source  Address = ", ""],
            ["text", "UDP: Source port = 68, Destination port = 67"],
            ["text", "DHCP: Boot record type        = 1 (Request)"],
            ["text", "DHCP: Client hardware address             = 0A1B2C3D4E5F"],
            ["blank", "DHCP: Client self-assigned address        = [", "]"],
        ],
    }
    question_5 = {
        # The client gives up its address, goes through the four steps again, and asks its DNS server first.
        "summary_rows": [
            ["1", "172.16.5.40", "172.16.5.2", "DHCP:Request, Type:DHCP release", "10:11:58"],
            ["2", "0.0.0.0", "255.255.255.255", "DHCP:Request, Type:DHCP discover", "10:12:01"],
            ["3", "172.16.5.2", "255.255.255.255", "DHCP:Reply, Type:DHCP offer", "10:12:01"],
            ["4", "0.0.0.0", "255.255.255.255", "DHCP:Request, Type:DHCP request", "10:12:02"],
            ["5", "172.16.5.2", "255.255.255.255", "DHCP:Reply, Type:DHCP ack", "10:12:02"],
            ["6", "172.16.5.40", "172.16.5.3", "DNS: C ID=12 OP=QUERY NAME=www.example.edu.cn", "10:12:04"],
        ],
        "packet_lines": [
            ["text", "DHCP: Boot record type        = 2 (Reply)"],
            ["text", "DHCP: Message Type           = 5 (DHCP Ack)"],
            ["text", "DHCP: Client self-assigned address        = [172.16.5.40]"],
            ["text", "DHCP: Client hardware address             = 0A1B2C3D4E5F"],
            ["text", "DHCP: Domain Name Server address = 172.16.5.3"],
            ["text", "DHCP: Gateway address = 172.16.5.1"],
        ],
        "question_lines": [
            ["（1）该客户机获取的IP地址是", "。"],
            ["（2）在DHCP服务器中设置的DNS服务器地址是", "，设置的路由器地址是"],
            ["（3）若该客户机由DHCP服务器分配固定的IP地址，则在新建保留时，需输入的MAC地址是", "。"],
            ["（4）DHCP服务器的IP地址是", "。"],
        ],
    }
    management_1 = {
        "question_lines": [
            ["（1）该URL是", "。"],
            ["（2）该主机的IP地址是", "。"],
            ["（3）图中的①②③删除了部分显示信息，其中①应该是", "，③应该是", "。"],
            ["（4）该主机配置的DNS服务器的IP地址是", "。"],
        ]
    }
    application_2 = {
        "items": [
            ["（2）在不改变路由表项的前提下，在路由器RF的E0端口所连接的网段上最多可再接入的路由器数量是", None, "。"],
            ["（3）若要检测并阻断从互联网进入内网的攻击，需要在网络出口串接一种设备，这种设备的名称是", None, "。"],
            "（4）如果将10.10.35.128/25划分成3个子网，其中第一个子网能容纳50台主机，另外两个子网分别能容纳20台主机。",
            ["第一个子网掩码是", None, "，第三个子网掩码是", None, "，"],
            ["第一个子网的最后一个可用IP地址是", None, "，第三个子网的第一个可用IP地址是", None, "。"],
        ]
    }
    application_4 = {
        "items": [
            ["（2）若要禁止外网主机访问内网服务器的远程登录服务，访问控制列表应配置在路由器", None, "的", None, "端口。"],
            "（3）将地址块172.20.8.0/24划分为三个子网，其中第一个子网能容纳120台主机，另外两个子网分别能容纳60台主机，请填写下表。",
            "subnet_table",
        ]
    }
    return {"dhcp": {1: question_1, 5: question_5}, "network_management": {1: management_1},
            "application": {2: application_2, 4: application_4}}


def written_rules():
    """The rules of the hand-written questions, in blank order."""
    dhcp = {
        # A discover answered by an offer, decoded as it leaves the client without an address.
        1: [nr.command_rule("discover"), nr.command_rule("offer"),
            nr.ip_rule("255.255.255.255"), nr.ip_rule("0.0.0.0"), nr.ip_rule("0.0.0.0")],
        5: [nr.ip_rule("172.16.5.40"), nr.ip_rule("172.16.5.3"), nr.ip_rule("172.16.5.1"),
            nr.rule("hex_digits_equal", 2, "填%s得2分" % nr.quoted(["0A-1B-2C-3D-4E-5F"]), expected="0a1b2c3d4e5f"),
            nr.ip_rule("172.16.5.2")],
    }
    management = [nr.any_command_rule(["www.example.edu.cn", "http://www.example.edu.cn"]),
                  nr.ip_rule("192.168.20.15"), nr.command_rule("syn"), nr.command_rule("http"),
                  nr.ip_rule("192.168.20.2")]
    application = {
        2: network_application.route_rules(network_application.scenario(2)) + [
            nr.command_rule("11"),
            nr.rule("command_or_raw_contains", 2, "填%s得2分" % nr.quoted(["IPS", "入侵防护系统"]), fragment="ips",
                    phrase="入侵防护系统"),
            nr.mask_rule(26), nr.mask_rule(27), nr.ip_rule("10.10.35.190", 1), nr.ip_rule("10.10.35.225", 1)],
        # 172.20.8.0/24 divided into a /25 and two /26 subnets; the access list belongs on RC's outer port.
        4: network_application.route_rules(network_application.scenario(4)) + [
            nr.rule("match_router", 1, "填%s得1分" % nr.quoted(["RC"])), nr.command_rule("s0", 1),
            nr.mask_rule(25), nr.mask_rule(26), nr.mask_rule(26),
            nr.range_rule("172.20.8.1", "172.20.8.126"), nr.range_rule("172.20.8.129", "172.20.8.190"),
            nr.range_rule("172.20.8.193", "172.20.8.254")],
    }
    return dhcp, management, application


# The built-in catalogue of the network page carries the router and DHCP titles; they must say what the figures
# drawn here show.
CATALOG_TITLES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "src", "network",
                              "catalog_titles.cpp")


def catalog_titles(name):
    """The texts of the C++ table `name` of CATALOG_TITLES, adjacent literals joined."""
    with open(CATALOG_TITLES, encoding="utf-8") as handle:
        source = handle.read()
    body = re.search(r"%s = \{(.*?)\n\};" % name, source, re.S).group(1)
    return [re.sub(r'"\s*"', "", entry.strip()).strip('"') for entry in re.split(r'",\s*\n', body + "\n")
            if entry.strip()]


def check_titles():
    for name, module in (("ROUTER_TITLES", network_router), ("DHCP_TITLES", network_dhcp)):
        wanted = [module.title(number) for number in range(1, 37)]
        drifted = [number for number, (have, want) in enumerate(zip(catalog_titles(name), wanted), 1) if have != want]
        if len(catalog_titles(name)) != 36 or drifted:
            raise SystemExit("make_demo_content: %s of src/network/catalog_titles.cpp differ from the figures at %s; "
                             "they should read:\n%s" % (name, drifted, "\n".join(wanted)))


def keyed(table):
    return {str(number): value for number, value in sorted(table.items(), key=lambda item: int(item[0]))}


def write():
    check_titles()
    texts, rules = written_texts(), written_rules()
    written_dhcp = {n: (texts["dhcp"][n], rules[0][n]) for n in texts["dhcp"]}
    # After the release to the server 10.20.30.254 the client asks again and is acknowledged its old address.
    written_dhcp[2] = network_dhcp.ping_renew(2, {"client": "10.20.30.8", "gateway": "10.20.30.1",
                                                  "server": "10.20.30.254", "hex": "0A1B2C3D4E5F"})
    dhcp_texts, dhcp_rules = network_dhcp.questions(written_dhcp)
    management_texts, management_rules = network_management.questions(
        (texts["network_management"][1], rules[1]), MANAGEMENT_BOXES)
    router_texts, router_rules, router_answers = network_router.questions()
    application_texts, application_rules = {}, {}
    for number in range(1, 37):
        if number in texts["application"]:
            application_texts[number], application_rules[number] = texts["application"][number], rules[2][number]
        else:
            application_texts[number], application_rules[number] = network_application.question(number)
        network_application.draw_topology(number, "assets/network_application/q%d_topology.png" % number)
    network_application.draw_nat("assets/network_application/q3_nat.png")
    write_json("network_question_texts.json", {
        "dhcp": keyed(dhcp_texts), "router": keyed(router_texts), "network_management": keyed(management_texts),
        "application": keyed(application_texts)})
    write_json("network_scoring_rules.json", {
        "application": keyed(application_rules), "network_management": keyed(management_rules),
        "dhcp": keyed(dhcp_rules), "router": keyed(router_rules), "router_config_answers": keyed(router_answers)})
