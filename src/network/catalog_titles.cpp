#include <set>

#include "network/catalog.h"

namespace zedo::network {
namespace {

bool in(int number, std::initializer_list<int> numbers)
{
    return std::set<int>(numbers).contains(number);
}

} // namespace

std::string router_config_title(int number)
{
    // The scenario texts of the other numbers are question content; without it a question shows the common
    // opening that number 1 has.
    if (number == 7) {
        return "如下图所示，有2台计算机连接在一台Cisco "
               "3524交换机上，它们分别被划分在ID号为100，VLAN名为VLAN10和ID号为200，"
               "VLAN名为VLAN11中，交换机的g0/1端口连接一台路由器，使用的VLAN协议是IEEE标准协议。";
    }
    return "如下图所示，某校园网使用10Gbps的POS技术与CERNET相连，校园网内部使用OSPF路由协议，与CERNET连接使用静态路由协"
           "议。";
}

std::string dhcp_protocol_title(int number)
{
    if (number == 5) {
        return "如下图所示，在某DHCP客户机上捕获了6个报文，并对第5条报文进行了分析。";
    }
    if (number == 34) {
        return "请分析下图中的DHCP协议报文信息，并补全图中①~⑤空白处的内容。";
    }
    return "请根据DHCP协议报文分析结果，补充图中空白处的信息。";
}

std::string network_management_title(int number)
{
    if (number == 1) {
        return "下图是校园网某台主机使用浏览器访问某个网站，在地址栏键入其URL时用sniffer捕获的数据包。";
    }
    if (in(number, {2, 5, 7}))
        return "下图是用sniffer捕获一台主机用浏览器访问某网站时的数据包。";
    if (number == 3)
        return "下图是一台主机在命令行模式下执行某个命令时用sniffer捕获的数据包。";
    if (in(number, {4, 6, 8}))
        return "下图是校园网某台主机在命令行模式下执行某个命令时用sniffer捕获的数据包。";
    if (number == 9)
        return "下图是校园网某台Windows主机在命令行模式执行某个命令时用sniffer捕获的数据包。";
    if (in(number, {10, 35}))
        return "下图是校园网某台windows主机在命令行模式执行某个命令时用sniffer捕获的数据包。";
    if ((number >= 11 && number <= 21) || in(number, {28, 32, 36})) {
        return "下图是校园网某台主机在命令行模式执行某个命令时用sniffer捕获的数据包。";
    }
    if (number == 22)
        return "下图是校园网某台主机在命令行模式执行某个命令时用wireshark捕获的数据包。";
    if (in(number, {23, 25, 26, 27, 31, 33, 34})) {
        return "下图是校园网某台主机使用浏览器访问某个网站时用wireshark捕获的数据包。";
    }
    if (number == 24)
        return "下图是校园网某台主机使用浏览器访问某个网站时用wireshark捕获的部分数据包。";
    if (in(number, {29, 30}))
        return "下图是校园网某台主机在浏览器地址栏中输入某个URL时用sniffer捕获的数据包。";
    return "请根据网络管理技术相关截图，分析图中信息并补全空白处的内容。";
}

std::string application_title(int number)
{
    if (number == 3)
        return "请根据图(a)所示网络结构回答问题。";
    if (in(number, {4, 10, 14, 15}))
        return "请根据下图所示网络结构回答问题。";
    if (number == 5) {
        return "已知IP地址172.2.14.33和172.2.14.34、172.2.14.65和172.2.14.66预留给RG与其它路由器互联，"
               "请根据下图所示网络结构回答下列问题。";
    }
    if (number == 9) {
        return "已知IP地址10.10.25.33和10.10.25.34、10.10.25.65和10.10.25.66预留给RG与其它路由器互联，"
               "请根据下图所示网络结构回答下列问题。";
    }
    if (in(number, {11, 36}))
        return "根据下图所示网络结构回答下列问题。";
    if (number == 25)
        return "请根据下图所示网络结构回答下列问题";
    if (number == 27)
        return "请根据图4所示网络结构回答下列问题。";
    if (number == 32)
        return "请根据如图所示网络结构回答下列问题";
    if (in(number, {34, 35}))
        return "请根据如图所示网络结构回答下列问题。";
    return "请根据下图所示网络结构回答下列问题。";
}

} // namespace zedo::network
