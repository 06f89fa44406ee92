"""The rule descriptors of the network questions of subject 35 and the address arithmetic their answers come
from. Every expected text is written in the form the page compares: commands lower-cased with single spaces."""

import ipaddress


def quoted(texts, joiner="，或填"):
    return joiner.join("“%s”" % text for text in texts)


def points_text(score):
    return "0.5" if score == 0.5 else str(score)


def rule(kind, score, standard, **parameters):
    return dict({"kind": kind, "score": score, "standard": standard}, **parameters)


def ip_rule(address, score=2):
    return rule("ip_equals", score, "填%s得%s分" % (quoted([address]), points_text(score)), expected=address)


def command_rule(expected, score=2, shown=None):
    return rule("command_equals", score, "填%s得%s分" % (quoted([shown or expected]), points_text(score)),
                expected=expected.lower())


def any_command_rule(accepted, score=2, shown=None):
    return rule("command_in", score, "填%s得%s分" % (quoted(shown or accepted), points_text(score)),
                accepted=[text.lower() for text in accepted])


def contains_rule(fragment, score, shown):
    return rule("command_contains", score, "包含%s得%s分" % (quoted(shown), points_text(score)), fragment=fragment)


def hex_rule(mac, score=2):
    """A MAC address written with hyphens, compared by its hex digits."""
    return rule("hex_digits_equal", score, "填%s得%s分" % (quoted([mac]), points_text(score)),
                expected=mac.replace("-", "").lower())


def mac_rule(mac, dotted=False, score=2):
    expected = mac.replace("-", "").lower() if not dotted else mac.replace("-", "").replace(".", "").lower()
    return rule("mac_equals", score, "填%s得%s分" % (quoted([mac]), points_text(score)), expected=expected,
                dotted=dotted)


def mask_rule(prefix, score=1):
    network = ipaddress.ip_network("0.0.0.0/%d" % prefix)
    return any_command_rule([str(network.netmask), "/%d" % prefix], score)


def range_rule(first, last, score=1):
    text = "%s-%s" % (first, last)
    return rule("range_equals", score, "填%s得%s分" % (quoted([text]), points_text(score)), expected=text)


def pair_rule(first, second, accepted):
    return rule("match_any", 2, "第%d、%d处填 %s 均可，填对本处得2分" % (first, second, quoted(accepted, " 或 ")),
                accepted=accepted)


def prefix_for_hosts(hosts):
    """The longest prefix whose subnet holds `hosts` usable addresses."""
    for prefix in range(30, 0, -1):
        if 2 ** (32 - prefix) - 2 >= hosts:
            return prefix
    raise ValueError("no IPv4 subnet holds %d hosts" % hosts)


def divide(block, hosts):
    """Divides the address block into subnets for the host counts, allocated in order from the block's start
    (largest first, as the questions ask); each subnet is an ip_network."""
    block = ipaddress.ip_network(block)
    start = int(block.network_address)
    subnets = []
    for count in hosts:
        prefix = prefix_for_hosts(count)
        subnet = ipaddress.ip_network("%s/%d" % (ipaddress.ip_address(start), prefix))
        if not subnet.subnet_of(block):
            raise ValueError("%s does not hold the subnets for %s" % (block, hosts))
        subnets.append(subnet)
        start += subnet.num_addresses
    return subnets


def first_host(subnet):
    return str(subnet.network_address + 1)


def last_host(subnet):
    return str(subnet.broadcast_address - 1)


def summary(networks):
    """The one network that covers all of `networks` with the longest prefix (the summary route)."""
    networks = [ipaddress.ip_network(n) for n in networks]
    prefix = min(n.prefixlen for n in networks)
    while True:
        candidate = networks[0].supernet(new_prefix=prefix)
        if all(n.subnet_of(candidate) for n in networks):
            return candidate
        prefix -= 1


def link_network(address, prefix=30):
    return ipaddress.ip_interface("%s/%d" % (address, prefix)).network


def attachable_routers(segment, used):
    """How many more routers a segment takes: its usable addresses less those already in use."""
    return ipaddress.ip_network(segment).num_addresses - 2 - used


def wildcard(network):
    return str(ipaddress.ip_network(network).hostmask)
