/*
 * Supplies the title text of built-in questions by category and number. Router and DHCP titles are
 * nearly all distinct, so they sit in arrays where the position is the number minus one;
 * network-management and application titles repeat, so chains of number tests choose them. Every
 * function returns some text for any number, in or out of the catalogue, and none of them throws
 * for a number out of range. built_in in catalog.cpp calls them while it assembles a question. The
 * data is constant, so calls do not affect each other.
 */
#include <array>
#include <set>

#include "network/catalog.h"

namespace zedo::network {
namespace {

bool in(int number, std::initializer_list<int> numbers)
{
    // Builds a small set on each call, so the order of the listed numbers is free and a repeated
    // number does no harm.
    return std::set<int>(numbers).contains(number);
}

// The titles are question content: each names what its question's figure shows (scripts/make_demo_content
// draws the figures of the demo content from the same scenarios and refuses titles that drift from them).
// The scenario of router questions 1 to 36, as their figures and listings show it.
constexpr std::array<const char*, 36> ROUTER_TITLES = {
    "如下图所示，某校园网使用10Gbps的POS技术与CERNET相连，校园网内部使用OSPF路由协议，"
    "与CERNET连接使用静态路由协议。",
    "如下图所示，某校园网使用2.5Gbps的POS技术与CERNET相连，POS接口的帧格式为SONET，"
    "校园网内部（176.12.22.0/25）使用OSPF路由协议，与CERNET连接使用静态路由协议。",
    "如下图所示，某公司网络使用10Gbps的POS技术与Internet相连，POS接口的帧格式为SDH，"
    "公司网络内部（176.13.23.0/25）使用OSPF路由协议，与Internet连接使用静态路由协议；"
    "R3上还配置了一个Loopback接口，地址为172.16.43.1。",
    "如下图所示，某校园网使用40Gbps的POS技术与CERNET相连，POS接口的帧格式为SONET，"
    "校园网内部（176.14.24.0/25）使用OSPF路由协议，与CERNET连接使用静态路由协议。",
    "如下图所示，某校园网使用10Gbps的POS技术与CERNET相连，POS接口的帧格式为SDH，"
    "校园网内部（176.15.25.0/25）使用OSPF路由协议，与CERNET连接使用静态路由协议；"
    "R3上还配置了一个Loopback接口，地址为172.16.45.1。",
    "如下图所示，某校园网使用10Gbps的POS技术与CERNET相连，POS接口的帧格式为SONET，"
    "校园网内部（176.16.26.0/25）使用OSPF路由协议，与CERNET连接使用静态路由协议；"
    "另有一台Cisco 2511路由器R5作为拨号访问服务器，"
    "为拨号用户分配从202.113.7.16开始的IP地址。",
    "如下图所示，有2台计算机连接在一台Cisco 3524交换机上，它们分别被划分在ID号为100，"
    "VLAN名为VLAN10和ID号为200，VLAN名为VLAN11中，交换机的g0/1端口连接一台路由器，"
    "使用的VLAN协议是IEEE标准协议。",
    "如下图所示，某校园网的路由器R1作为DHCP服务器，为办公网和业务网的主机动态分配IP地址，"
    "图中给出了办公网213.98.108.0/24的地址池参数。",
    "如下图所示，某校园网使用10Gbps的POS技术与CERNET相连，POS接口的帧格式为SDH，"
    "校园网内部（176.19.29.0/25）使用OSPF路由协议，与CERNET连接使用静态路由协议。",
    "如下图所示，某公司网络使用40Gbps的POS技术与Internet相连，POS接口的帧格式为SONET，"
    "公司网络内部（176.20.30.0/25）使用OSPF路由协议，与Internet连接使用静态路由协议。",
    "如下图所示，某校园网的路由器R1作为DHCP服务器，为办公网和业务网的主机动态分配IP地址，"
    "图中给出了办公网211.152.83.0/24的地址池参数；R3通过10Gbps的POS接口与CERNET相连。",
    "如下图所示，某校园网使用10Gbps的POS技术与CERNET相连，POS接口的帧格式为SONET，"
    "校园网内部（176.22.32.0/25）使用OSPF路由协议，与CERNET连接使用静态路由协议。",
    "如下图所示，某公司网络使用2.5Gbps的POS技术与Internet相连，POS接口的帧格式为SDH，"
    "公司网络内部（176.23.33.0/25）使用OSPF路由协议，与Internet连接使用静态路由协议；"
    "R3上还配置了一个Loopback接口，地址为172.16.53.1。",
    "如下图所示，某校园网的路由器R1作为DHCP服务器，为办公网和业务网的主机动态分配IP地址，"
    "图中给出了办公网213.104.114.0/24的地址池参数。",
    "如下图所示，某图书馆网络的核心交换机是一台Catalyst 6500，"
    "需建立VTP域campus并工作在透明模式，划分VLAN 10和VLAN 20，"
    "并将3/8端口设置为使用IEEE 802.1Q封装的中继端口，只允许这两个VLAN通过。",
    "如下图所示，某校园网使用10Gbps的POS技术与CERNET相连，POS接口的帧格式为SONET，"
    "校园网内部（176.26.36.0/25）使用OSPF路由协议，与CERNET连接使用静态路由协议。",
    "如下图所示，一台Catalyst 6500交换机的5/2端口属于VLAN 130，5/8端口属于VLAN 222，"
    "5/24端口连接上联交换机，需设置为使用IEEE 802.1Q封装的中继端口，"
    "并只允许VLAN 130和VLAN 222通过。",
    "如下图所示，某校园网的路由器R1作为DHCP服务器，为办公网和业务网的主机动态分配IP地址，"
    "图中给出了办公网213.108.118.0/24的地址池参数。",
    "如下图所示，某校园网使用40Gbps的POS技术与CERNET相连，POS接口的帧格式为SDH，"
    "校园网内部（176.29.39.0/25）使用OSPF路由协议，与CERNET连接使用静态路由协议；"
    "R3上还配置了一个Loopback接口，地址为172.16.59.1。",
    "如下图所示，某校园网的路由器R1作为DHCP服务器，为办公网和业务网的主机动态分配IP地址，"
    "图中给出了办公网213.110.120.0/24的地址池参数。",
    "如下图所示，某校园网使用10Gbps的POS技术与CERNET相连，POS接口的帧格式为SDH，"
    "校园网内部（176.51.0.0/16）使用OSPF路由协议，与CERNET连接使用静态路由协议；"
    "R3上还配置了一个Loopback接口，地址为172.16.61.1。",
    "如下图所示，某公司网络使用10Gbps的POS技术与Internet相连，POS接口的帧格式为SONET，"
    "公司网络内部（176.12.42.0/25）使用OSPF路由协议，与Internet连接使用静态路由协议；"
    "R3上还配置了一个Loopback接口，地址为172.16.62.1。",
    "如下图所示，某校园网使用10Gbps的POS技术与CERNET相连，POS接口的帧格式为SDH，"
    "校园网内部（176.10.23.0/25）使用OSPF路由协议，与CERNET连接使用静态路由协议；"
    "R3上还配置了一个Loopback接口，地址为172.16.65.1。",
    "如下图所示，某校园网使用2.5Gbps的POS技术与CERNET相连，POS接口的帧格式为SONET，"
    "校园网内部（176.14.44.0/25）使用OSPF路由协议，与CERNET连接使用静态路由协议；"
    "R3上还配置了一个Loopback接口，地址为172.16.64.1。",
    "如下图所示，某公司网络使用10Gbps的POS技术与Internet相连，POS接口的帧格式为SDH，"
    "公司网络内部（176.15.45.0/25）使用OSPF路由协议，与Internet连接使用静态路由协议；"
    "R3上还配置了一个Loopback接口，地址为172.16.65.1。",
    "如下图所示，某校园网使用2.5Gbps的POS技术与CERNET相连，POS接口的帧格式为SONET，"
    "校园网内部（176.16.46.0/25）使用OSPF路由协议，与CERNET连接使用静态路由协议；"
    "R3上还配置了一个Loopback接口，地址为172.16.66.1。",
    "如下图所示，某校园网使用10Gbps的POS技术与CERNET相连，POS接口的帧格式为SDH，"
    "校园网内部（176.17.47.0/25）使用OSPF路由协议，与CERNET连接使用静态路由协议；"
    "R3上还配置了一个Loopback接口，地址为172.16.67.1。",
    "如下图所示，某公司网络使用10Gbps的POS技术与Internet相连，POS接口的帧格式为SONET，"
    "公司网络内部（176.18.48.0/25）使用OSPF路由协议，与Internet连接使用静态路由协议；"
    "R3上还配置了一个Loopback接口，地址为172.16.68.1。",
    "如下图所示，某校园网使用10Gbps的POS技术与CERNET相连，POS接口的帧格式为SDH，"
    "校园网内部（176.19.49.0/25）使用OSPF路由协议，与CERNET连接使用静态路由协议；"
    "R3上还配置了一个Loopback接口，地址为172.16.69.1。",
    "如下图所示，某校园网使用2.5Gbps的POS技术与CERNET相连，POS接口的帧格式为SONET，"
    "校园网内部（176.20.50.0/25）使用OSPF路由协议，与CERNET连接使用静态路由协议；"
    "R3上还配置了一个Loopback接口，地址为172.16.70.1。",
    "如下图所示，某公司网络使用10Gbps的POS技术与Internet相连，POS接口的帧格式为SDH，"
    "公司网络内部（176.21.51.0/25）使用OSPF路由协议，与Internet连接使用静态路由协议；"
    "R3上还配置了一个Loopback接口，地址为172.16.71.1。",
    "如下图所示，某校园网使用2.5Gbps的POS技术与CERNET相连，POS接口的帧格式为SONET，"
    "校园网内部（176.22.52.0/25）使用OSPF路由协议，与CERNET连接使用静态路由协议；"
    "R3上还配置了一个Loopback接口，地址为172.16.72.1。",
    "如下图所示，某校园网使用10Gbps的POS技术与CERNET相连，POS接口的帧格式为SDH，"
    "校园网内部（176.23.53.0/25）使用OSPF路由协议，与CERNET连接使用静态路由协议；"
    "R3上还配置了一个Loopback接口，地址为172.16.73.1。",
    "如下图所示，某公司网络使用10Gbps的POS技术与Internet相连，POS接口的帧格式为SONET，"
    "公司网络内部（176.24.54.0/25）使用OSPF路由协议，与Internet连接使用静态路由协议；"
    "R3上还配置了一个Loopback接口，地址为172.16.74.1。",
    "如下图所示，某校园网使用10Gbps的POS技术与CERNET相连，POS接口的帧格式为SDH，"
    "校园网内部（176.25.55.0/25）使用OSPF路由协议，与CERNET连接使用静态路由协议；"
    "R3上还配置了一个Loopback接口，地址为172.16.75.1。",
    "如下图所示，某校园网使用10Gbps的POS技术与CERNET相连，POS接口的帧格式为SONET，"
    "校园网内部（176.26.56.0/25）使用OSPF路由协议，与CERNET连接使用静态路由协议；"
    "R3上还配置了一个Loopback接口，地址为172.16.76.1。",
};

// What the figures of DHCP questions 1 to 36 show and ask.
constexpr std::array<const char*, 36> DHCP_TITLES = {
    "如下图所示，一台新接入网络的DHCP客户机开机后与DHCP服务器交换了2个报文，"
    "图中给出了第1条报文的解码，请补充图中空白处的信息。",
    "如下图所示，在网络10.20.30.0/24中的某台DHCP客户机上先ping默认网关10.20.30.1，"
    "再依次执行ipconfig /release和ipconfig /renew命令，"
    "用Sniffer捕获了5个报文并对第5条报文进行了解码，请补充图中空白处的信息。",
    "如图(a)所示，"
    "在网络10.100.19.0/24中的某台DHCP客户机上用Sniffer捕获了4个报文并对第4条报文进行了解码，"
    "图(b)是该客户机执行ipconfig /all得到的信息，请补充图中空白处的信息。",
    "图(a)是网络192.168.22.0/24中某台DHCP客户机执行ipconfig /all得到的信息，"
    "图(b)是在该客户机上用Sniffer捕获的4个报文及第4条报文的解码，请补充图中空白处的信息。",
    "如下图所示，在某DHCP客户机上捕获了6个报文，并对第5条报文进行了分析。",
    "图(a)是网络172.16.28.0/24中某台DHCP客户机执行ipconfig /all得到的信息，"
    "在该客户机上依次执行ipconfig /release和ipconfig /renew命令后捕获了图(b)所示的5个报文，"
    "请补充图中空白处的信息。",
    "如下图所示，在网络172.20.31.0/24中的某台DHCP客户机上先ping默认网关172.20.31.1，"
    "再依次执行ipconfig /release和ipconfig /renew命令，"
    "用Sniffer捕获了5个报文并对第5条报文进行了解码，请补充图中空白处的信息。",
    "如下图所示，在网络172.31.34.0/24中的某台DHCP客户机上先ping默认网关172.31.34.1，"
    "再依次执行ipconfig /release和ipconfig /renew命令，"
    "用Sniffer捕获了5个报文并对第5条报文进行了解码，请补充图中空白处的信息。",
    "图(a)是网络10.100.37.0/24中某台DHCP客户机执行ipconfig /all得到的信息，"
    "图(b)是该客户机续租地址时捕获的DHCP服务器应答报文及其解码，请补充图中空白处的信息。",
    "如下图所示，在网络192.168.40.0/24中的某台DHCP客户机上先ping默认网关192.168.40.1，"
    "再依次执行ipconfig /release和ipconfig /renew命令，"
    "用Sniffer捕获了5个报文并对第5条报文进行了解码，请补充图中空白处的信息。",
    "如图(a)所示，"
    "在网络211.110.43.0/24中的某台DHCP客户机上用Sniffer捕获了4个报文并对第4条报文进行了解码，"
    "图(b)是该客户机执行ipconfig /all得到的信息，请补充图中空白处的信息。",
    "如图(a)所示，"
    "在网络172.16.46.0/24中的某台DHCP客户机上用Sniffer捕获了4个报文并对第4条报文进行了解码，"
    "图(b)是该客户机执行ipconfig /all得到的信息，请补充图中空白处的信息。",
    "如图(a)所示，"
    "在网络172.20.49.0/24中的某台DHCP客户机上用Sniffer捕获了4个报文并对第4条报文进行了解码，"
    "图(b)是该客户机执行ipconfig /all得到的信息，请补充图中空白处的信息。",
    "如下图所示，在网络172.31.52.0/24中的某台DHCP客户机上先ping默认网关172.31.52.1，"
    "再依次执行ipconfig /release和ipconfig /renew命令，"
    "用Sniffer捕获了5个报文并对第5条报文进行了解码，请补充图中空白处的信息。",
    "如图(a)所示，"
    "在网络10.100.55.0/24中的某台DHCP客户机上用Sniffer捕获了4个报文并对第4条报文进行了解码，"
    "图(b)是该客户机执行ipconfig /all得到的信息，请补充图中空白处的信息。",
    "如下图所示，"
    "在网络192.168.58.0/24中的某台DHCP客户机上先执行“ping 202.113.64.166”测试与校外服务器的连通性，"
    "再依次执行ipconfig /release和ipconfig /renew命令，"
    "用Sniffer捕获了5个报文并对第5条报文进行了解码，请补充图中空白处的信息。",
    "如下图所示，在网络211.110.61.0/24中的某台DHCP客户机上先ping默认网关211.110.61.1，"
    "再依次执行ipconfig /release和ipconfig /renew命令，"
    "用Sniffer捕获了5个报文并对第5条报文进行了解码，请补充图中空白处的信息。",
    "如下图所示，在网络172.16.64.0/24中的某台DHCP客户机上先ping默认网关172.16.64.1，"
    "再依次执行ipconfig /release和ipconfig /renew命令，"
    "用Sniffer捕获了5个报文并对第5条报文进行了解码，请补充图中空白处的信息。",
    "如下图所示，"
    "在网络172.20.67.0/24中的某台DHCP客户机上先执行“ping 211.81.20.200”测试与校外服务器的连通性，"
    "再依次执行ipconfig /release和ipconfig /renew命令，"
    "用Sniffer捕获了5个报文并对第5条报文进行了解码，请补充图中空白处的信息。",
    "如下图所示，在网络172.31.70.0/24中的某台DHCP客户机上先ping默认网关172.31.70.1，"
    "再依次执行ipconfig /release和ipconfig /renew命令，"
    "用Sniffer捕获了5个报文并对第5条报文进行了解码，请补充图中空白处的信息。",
    "如图(a)所示，"
    "在网络10.100.73.0/24中的某台DHCP客户机上用Sniffer捕获了4个报文并对第4条报文进行了解码，"
    "图(b)是该客户机执行ipconfig /all得到的信息，请补充图中空白处的信息。",
    "如下图所示，"
    "在网络192.168.76.0/24中的某台DHCP客户机上依次执行ipconfig /release和ipconfig /renew命令，"
    "用Sniffer捕获了5个报文，并对第5条报文进行了解码，图中①～⑤处的内容被隐去，"
    "请依次填写。",
    "如下图所示，在网络211.110.79.0/24中的某台DHCP客户机上先ping默认网关，"
    "再依次执行ipconfig /release和ipconfig /renew命令，用Sniffer捕获了5个报文，"
    "并对第5条报文进行了解码，图中①～⑤处的内容被隐去，请依次填写。",
    "如下图所示，在网络172.16.82.0/24中的某台DHCP客户机上用Sniffer捕获了4个报文，"
    "并对第4条报文进行了解码，图中①～⑤处的内容被隐去，请依次填写。",
    "如下图所示，"
    "在网络172.20.85.0/24中的某台DHCP客户机上依次执行ipconfig /release和ipconfig /renew命令，"
    "用Sniffer捕获了5个报文，并对第5条报文进行了解码，图中①～⑤处的内容被隐去，"
    "请依次填写。",
    "如下图所示，在网络172.31.88.0/24中的某台DHCP客户机上先ping默认网关，"
    "再依次执行ipconfig /release和ipconfig /renew命令，用Sniffer捕获了5个报文，"
    "并对第5条报文进行了解码，图中①～⑤处的内容被隐去，请依次填写。",
    "如下图所示，在网络10.100.91.0/24中的某台DHCP客户机上用Sniffer捕获了4个报文，"
    "并对第4条报文进行了解码，图中①～⑤处的内容被隐去，请依次填写。",
    "如下图所示，"
    "在网络192.168.94.0/24中的某台DHCP客户机上依次执行ipconfig /release和ipconfig /renew命令，"
    "用Sniffer捕获了5个报文，并对第5条报文进行了解码，图中①～⑤处的内容被隐去，"
    "请依次填写。",
    "如下图所示，在网络211.110.97.0/24中的某台DHCP客户机上先ping默认网关，"
    "再依次执行ipconfig /release和ipconfig /renew命令，用Sniffer捕获了5个报文，"
    "并对第5条报文进行了解码，图中①～⑤处的内容被隐去，请依次填写。",
    "如下图所示，在网络172.16.100.0/24中的某台DHCP客户机上用Sniffer捕获了4个报文，"
    "并对第4条报文进行了解码，图中①～⑤处的内容被隐去，请依次填写。",
    "如下图所示，"
    "在网络172.20.103.0/24中的某台DHCP客户机上依次执行ipconfig /release和ipconfig /renew命令，"
    "用Sniffer捕获了5个报文，并对第5条报文进行了解码，图中①～⑤处的内容被隐去，"
    "请依次填写。",
    "如下图所示，在网络172.31.106.0/24中的某台DHCP客户机上先ping默认网关，"
    "再依次执行ipconfig /release和ipconfig /renew命令，用Sniffer捕获了5个报文，"
    "并对第5条报文进行了解码，图中①～⑤处的内容被隐去，请依次填写。",
    "如下图所示，在网络10.100.109.0/24中的某台DHCP客户机上用Sniffer捕获了4个报文，"
    "并对第4条报文进行了解码，图中①～⑤处的内容被隐去，请依次填写。",
    "请分析下图中的DHCP协议报文信息，并补全图中①~⑤空白处的内容。",
    "如下图所示，在网络211.110.115.0/24中的某台DHCP客户机上先ping默认网关，"
    "再依次执行ipconfig /release和ipconfig /renew命令，用Sniffer捕获了5个报文，"
    "并对第5条报文进行了解码，图中①～⑤处的内容被隐去，请依次填写。",
    "如下图所示，在网络172.16.118.0/24中的某台DHCP客户机上用Sniffer捕获了4个报文，"
    "并对第4条报文进行了解码，图中①～⑤处的内容被隐去，请依次填写。",
};

} // namespace

// The range test comes before the cast because a negative number would turn into a huge index and
// make at() throw. Number 36 reads index 35, while 0 and 37 both read index 0. The array has a
// fixed size of 36: one entry too few compiles but leaves a null pointer at the end, which must
// not be turned into a std::string. Adjacent literals join into one title, so a forgotten comma
// between two entries has the same effect and also shifts all later titles by one.
std::string router_config_title(int number)
{
    // Number 1's opening is also the title of any number outside the catalogue.
    return ROUTER_TITLES.at(number >= 1 && number <= 36 ? static_cast<std::size_t>(number - 1) : 0);
}

// Indexes its array as the router titles do, with the same need for 36 complete entries and for a
// comma after each of them. Out-of-range numbers are handled differently, though: they get a
// general sentence and not the title of number 1, which describes a particular capture.
std::string dhcp_protocol_title(int number)
{
    if (number >= 1 && number <= 36) {
        return DHCP_TITLES.at(static_cast<std::size_t>(number - 1));
    }
    return "请根据DHCP协议报文分析结果，补充图中空白处的信息。";
}

// The tests name each number from 1 to 36 exactly once, so their order does not affect the result.
// When a number moves to another wording, take it out of its old test as well; otherwise the
// earlier test wins. Many sentences differ by a few characters, in the tool, the place or the kind
// of access, so compare them in full before merging two branches.
std::string network_management_title(int number)
{
    if (number == 1) {
        return "下图是校园网某台主机使用浏览器访问某个网站，在地址栏键入其URL时用sniffer捕获的数据包。";
    }
    // Leaves out the campus network and the typed URL that number 1 mentions.
    if (in(number, {2, 5, 7}))
        return "下图是用sniffer捕获一台主机用浏览器访问某网站时的数据包。";
    // Like the title of 4, 6 and 8, but without placing the host in the campus network.
    if (number == 3)
        return "下图是一台主机在命令行模式下执行某个命令时用sniffer捕获的数据包。";
    // Differs from the wording for 11 to 21 by a single character, 下 after 模式, so the two groups
    // are separate branches.
    if (in(number, {4, 6, 8}))
        return "下图是校园网某台主机在命令行模式下执行某个命令时用sniffer捕获的数据包。";
    // Names a Windows host, which the neighbouring command-line titles leave open.
    if (number == 9)
        return "下图是校园网某台Windows主机在命令行模式执行某个命令时用sniffer捕获的数据包。";
    if (in(number, {10, 35}))
        return "下图是校园网某台windows主机在命令行模式执行某个命令时用sniffer捕获的数据包。";
    // Joins a run of numbers with three single ones. The run stops at 21 because 22 has the same
    // sentence with wireshark in place of sniffer.
    if ((number >= 11 && number <= 21) || in(number, {28, 32, 36})) {
        return "下图是校园网某台主机在命令行模式执行某个命令时用sniffer捕获的数据包。";
    }
    if (number == 22)
        return "下图是校园网某台主机在命令行模式执行某个命令时用wireshark捕获的数据包。";
    // The browser captures made with wireshark. Number 24 is missing from the set on purpose of
    // its own branch below, which speaks of a part of the packets.
    if (in(number, {23, 25, 26, 27, 31, 33, 34})) {
        return "下图是校园网某台主机使用浏览器访问某个网站时用wireshark捕获的数据包。";
    }
    if (number == 24)
        return "下图是校园网某台主机使用浏览器访问某个网站时用wireshark捕获的部分数据包。";
    // Browser access again, but captured with sniffer and described by the URL typed into the
    // address bar.
    if (in(number, {29, 30}))
        return "下图是校园网某台主机在浏览器地址栏中输入某个URL时用sniffer捕获的数据包。";
    // Reached only by numbers outside 1 to 36, since the tests above cover that range completely.
    return "请根据网络管理技术相关截图，分析图中信息并补全空白处的内容。";
}

// Here the last return is not just a fallback: it also serves catalogue numbers that no test
// names, such as 1, 2 and 6. A number removed from a test therefore silently takes the general
// wording, and a number outside 1 to 36 gets that wording too.
std::string application_title(int number)
{
    // Names figure (a) because this question has two pictures; network_application_plan adds the
    // second one, captioned 图(b), for number 3 alone.
    if (number == 3)
        return "请根据图(a)所示网络结构回答问题。";
    // Asks for answers without the word 下列 that the general title has.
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
    // The general title without the opening 请.
    if (in(number, {11, 36}))
        return "根据下图所示网络结构回答下列问题。";
    if (number == 25)
        return "请根据下图所示网络结构回答下列问题";
    // Refers to 图4, the caption that topology() in application_questions.cpp gives to this
    // question's figure, so renumbering the figure means changing both.
    if (number == 27)
        return "请根据图4所示网络结构回答下列问题。";
    if (number == 32)
        return "请根据如图所示网络结构回答下列问题";
    // Says 如图 where the general title says 下图.
    if (in(number, {34, 35}))
        return "请根据如图所示网络结构回答下列问题。";
    return "请根据下图所示网络结构回答下列问题。";
}

} // namespace zedo::network
