#!/usr/bin/env python3
"""Checks the demo's network rule table against answers worked out afresh from the question texts a student
reads: every subnetting sub-question of an application question (masks, first and last addresses, ranges and
networks of the subnets, allocated in order from the block's start), the subnet sizes of the network-management
questions, and that every address a DHCP figure's rules expect is shown in that figure (or is one of the two
addresses DHCP itself fixes). Usage: check_demo_network_answers.py CONTENT_ROOT"""

import ipaddress
import json
import os
import re
import sys

ORDINAL = {"一": 1, "二": 2, "三": 3, "3": 3}
STEM = re.compile(r"将(?:地址块)?(\d+\.\d+\.\d+\.\d+/\d+)划分[为成]([3三])个子网，其中第一个子网能容纳(\d+)台主机，"
                  r"(?:另外两个子网分别能容纳(\d+)台主机|第二个子网能容纳(\d+)台主机，第三个子网能容纳(\d+)台主机)")


def subnets_of(block, hosts):
    start = int(ipaddress.ip_network(block).network_address)
    subnets = []
    for count in hosts:
        size = 4
        while size - 2 < count:
            size *= 2
        subnets.append(ipaddress.ip_network((start, 32 - size.bit_length() + 1)))
        start += size
    return subnets


def accepts(rule, answer):
    """Whether a rule's own expected texts name `answer` (the forms these rules use)."""
    kind = rule["kind"]
    if kind in ("ip_equals", "command_equals", "range_equals"):
        return rule["expected"] == answer.lower()
    if kind == "command_in":
        return answer.lower() in rule["accepted"]
    raise AssertionError("unexpected rule kind %s" % kind)


def subnet_answer(label, subnets):
    found = re.search(r"第([一二三])个子网", label)
    if not found:
        return None
    subnet = subnets[ORDINAL[found.group(1)] - 1]
    if "掩码" in label:
        return str(subnet.netmask)
    if "地址段" in label and "起始" in label:
        return str(subnet.network_address + 1)
    if "地址段" in label:
        return "%s-%s" % (subnet.network_address + 1, subnet.broadcast_address - 1)
    if "第一个可用" in label:
        return str(subnet.network_address + 1)
    if "最后一个可用" in label:
        return str(subnet.broadcast_address - 1)
    if "网络地址" in label:
        return str(subnet.network_address)
    return None


def check_application(texts, rules, faults):
    route_blanks = {6: 5, 10: 5}
    for key, entry in texts["application"].items():
        number = int(key)
        question_rules = rules["application"][key]
        blank = route_blanks.get(number, 6)
        subnets, last_subnet, previous, checked = None, None, "", 0
        for item in entry["items"]:
            if item == "subnet_table":
                for index, what in enumerate(["掩码"] * 3 + ["地址段"] * 3):
                    answer = subnet_answer("第%s个子网%s" % ("一二三"[index % 3], what), subnets)
                    if not accepts(question_rules[blank], answer):
                        faults.append("应用题第%d题第%d空应为 %s" % (number, blank + 1, answer))
                    blank += 1
                    checked += 1
                continue
            parts = [item] if isinstance(item, str) else item
            for part in parts:
                if part is None:
                    answer = subnet_answer(previous, subnets) if subnets else None
                    if previous.startswith("，结束地址") and subnets:
                        answer = str(last_subnet.broadcast_address - 1)
                    if answer is not None:
                        checked += 1
                        if not accepts(question_rules[blank], answer):
                            faults.append("应用题第%d题第%d空应为 %s" % (number, blank + 1, answer))
                    blank += 1
                    continue
                stem = STEM.search(part)
                if stem:
                    block = stem.group(1)
                    first = int(stem.group(3))
                    rest = (int(stem.group(4)),) * 2 if stem.group(4) else (int(stem.group(5)), int(stem.group(6)))
                    subnets = subnets_of(block, (first,) + rest)
                found = re.search(r"第([一二三])个子网", part)
                if found and subnets:
                    last_subnet = subnets[ORDINAL[found.group(1)] - 1]
                previous = part
        if blank != len(question_rules):
            faults.append("应用题第%d题有 %d 个空、%d 条规则" % (number, blank, len(question_rules)))
        if subnets is None or checked == 0:
            faults.append("应用题第%d题没有可核对的子网划分" % number)


def check_management(texts, rules, faults):
    for key, entry in texts["network_management"].items():
        blank = 0
        for line in entry["question_lines"]:
            for segment in (line[:-1] if len(line) > 1 else line):
                mask = re.search(r"掩码(\d+\.\d+\.\d+\.\d+)）最多能容纳的主机数", segment)
                if mask:
                    prefix = ipaddress.ip_network("0.0.0.0/" + mask.group(1)).prefixlen
                    answer = str(2 ** (32 - prefix) - 2)
                    if not accepts(rules["network_management"][key][blank], answer):
                        faults.append("网络管理第%s题第%d空应为 %s" % (key, blank + 1, answer))
                blank += 1


def check_dhcp(texts, rules, faults):
    for key, entry in texts["dhcp"].items():
        shown = json.dumps(entry, ensure_ascii=False)
        digits = re.sub(r"[^0-9a-f]", "", shown.lower())
        for index, rule in enumerate(rules["dhcp"][key]):
            if rule["kind"] == "ip_equals" and rule["expected"] not in ("255.255.255.255", "0.0.0.0"):
                if not re.search(r"(?<![\d.])%s(?![\d.])" % re.escape(rule["expected"]), shown):
                    faults.append("DHCP第%s题第%d空的 %s 不在图中" % (key, index + 1, rule["expected"]))
            if rule["kind"] == "hex_digits_equal" and rule["expected"] not in digits:
                faults.append("DHCP第%s题第%d空的 %s 不在图中" % (key, index + 1, rule["expected"]))


def main():
    root = sys.argv[1]
    with open(os.path.join(root, "network_question_texts.json"), encoding="utf-8") as handle:
        texts = json.load(handle)
    with open(os.path.join(root, "network_scoring_rules.json"), encoding="utf-8") as handle:
        rules = json.load(handle)
    faults = []
    check_application(texts, rules, faults)
    check_management(texts, rules, faults)
    check_dhcp(texts, rules, faults)
    for family, count in (("application", 36), ("network_management", 36), ("dhcp", 36), ("router", 20)):
        if sorted(int(key) for key in rules[family]) != list(range(1, count + 1)):
            faults.append("%s 的规则不全" % family)
    if sorted(int(key) for key in rules["router_config_answers"]) != list(range(21, 37)):
        faults.append("router_config_answers 不全")
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
