"""The choice bank of subject 35 (三级网络技术): hand-written questions on network design, LANs, the Internet,
routing, security and management, and computed ones (switch and link bandwidths, frame times, address classes,
network and broadcast addresses, host counts, route summaries, well-known ports)."""

import ipaddress

from demo_content.choice_common import choice_item, facts, take

POINTS = ["网络系统结构与设计", "局域网技术", "Internet基础", "路由与交换", "网络安全", "网络管理", "其他"]

DESIGN = [
    ("在网络系统设计中，核心层的主要功能是？", "高速数据转发", ["用户接入", "访问控制", "地址分配"], "核心层负责高速转发，不做复杂处理。"),
    ("三层网络结构中，负责把用户接入网络的是？", "接入层", ["核心层", "汇聚层", "应用层"], "接入层连接终端用户。"),
    ("汇聚层的主要功能不包括？", "为终端用户提供接入端口", ["汇聚接入层流量", "实施访问控制策略", "路由聚合"],
     "提供用户端口是接入层的工作。"),
    ("网络需求分析中，首先要明确的是？", "用户的业务需求和网络应用", ["设备品牌", "布线颜色", "机房装修"], "需求分析从业务需求开始。"),
    ("综合布线系统中连接各楼层配线间与设备间的是？", "垂直干线子系统", ["水平子系统", "工作区子系统", "建筑群子系统"],
     "垂直子系统连接设备间与各楼层配线间。"),
    ("服务器集群技术的主要目的是？", "提高可靠性和处理能力", ["降低网速", "减少存储", "取消备份"], "集群提供负载均衡和容错。"),
    ("RAID 1 采用的技术是？", "磁盘镜像", ["条带化不带校验", "分布式奇偶校验", "不做冗余"], "RAID 1 把数据同时写到两块磁盘。"),
    ("RAID 5 的特点是？", "数据条带化并分布存放奇偶校验信息", ["两块盘互为镜像", "没有任何冗余", "至少需要八块磁盘"],
     "RAID 5 容许一块磁盘损坏。"),
    ("评价网络服务器性能的主要指标不包括？", "显示器尺寸", ["处理能力", "存储容量与 I/O 性能", "可靠性"], "服务器通常不看显示器。"),
    ("网络系统中的 UPS 用于？", "停电时为设备继续供电", ["提高网速", "防止病毒", "分配地址"], "不间断电源保障供电。"),
    ("下列关于宽带城域网的说法中正确的是？", "以 IP 为基础，融合多种业务", ["只能传输语音", "不需要网络管理",
                                                        "覆盖范围小于局域网"], "宽带城域网以 TCP/IP 为基础承载多种业务。"),
    ("光纤接入 FTTH 是指？", "光纤到户", ["光纤到楼", "光纤到路边", "光纤到小区"], "FTTH 即 Fiber To The Home。"),
]

LAN = [
    ("以太网采用的介质访问控制方法是？", "CSMA/CD", ["令牌环", "令牌总线", "TDMA"], "以太网用带冲突检测的载波监听多路访问。"),
    ("以太网帧的最小长度是？", "64 字节", ["46 字节", "1500 字节", "1518 字节"], "最小帧长 64 字节，保证冲突可以被检测到。"),
    ("以太网帧中数据字段的最大长度是？", "1500 字节", ["1518 字节", "64 字节", "46 字节"], "MTU 为 1500 字节。"),
    ("交换机根据什么转发数据帧？", "MAC 地址表", ["路由表", "ARP 缓存", "DNS 记录"], "二层交换机按目的 MAC 地址转发。"),
    ("VLAN 的主要作用是？", "在逻辑上划分广播域", ["扩大冲突域", "提高物理带宽", "替代路由器的全部功能"],
     "VLAN 把一个交换网络分成多个广播域。"),
    ("IEEE 802.1Q 定义的是？", "VLAN 中继帧的标记格式", ["无线局域网", "生成树协议", "以太网物理层"], "802.1Q 在帧中插入 VLAN 标记。"),
    ("生成树协议（STP）的作用是？", "消除交换网络中的环路", ["分配 IP 地址", "加密数据", "划分子网"], "STP 阻塞冗余链路以防止环路。"),
    ("无线局域网 IEEE 802.11 采用的介质访问控制方法是？", "CSMA/CA", ["CSMA/CD", "令牌环", "轮询"], "无线网难以检测冲突，采用冲突避免。"),
    ("交换机的直通式（Cut-through）转发方式的特点是？", "读到目的地址就开始转发，延迟小", ["收完整帧并校验后转发",
                                                                   "只转发广播帧", "不检查目的地址"],
     "直通式延迟小但不检查错误帧。"),
    ("下列设备中，能够隔离冲突域但不隔离广播域的是？", "二层交换机", ["集线器", "路由器", "中继器"], "交换机每个端口是一个冲突域。"),
    ("1000BASE-T 使用的传输介质是？", "5 类及以上双绞线", ["单模光纤", "同轴电缆", "无线电"], "1000BASE-T 用四对双绞线。"),
    ("无线接入点（AP）的作用是？", "把无线终端接入有线网络", ["为终端分配 MAC 地址", "加密硬盘", "进行域名解析"],
     "AP 是无线局域网的接入设备。"),
]

INTERNET = [
    ("IPv6 地址的长度是多少位？", "128", ["32", "64", "256"], "IPv6 地址为 128 位。"),
    ("ARP 协议的作用是？", "由 IP 地址求 MAC 地址", ["由 MAC 地址求 IP 地址", "分配 IP 地址", "解析域名"], "ARP 即地址解析协议。"),
    ("ICMP 协议的主要作用是？", "报告差错和传送控制信息", ["传输文件", "分配地址", "发送邮件"], "ping 和 tracert 都基于 ICMP。"),
    ("TCP 建立连接使用的过程是？", "三次握手", ["两次握手", "四次握手", "一次握手"], "SYN、SYN+ACK、ACK 三次交互。"),
    ("UDP 协议的特点是？", "无连接、不保证可靠交付", ["面向连接、可靠交付", "只能用于文件传输", "必须三次握手"],
     "UDP 开销小，适合实时应用。"),
    ("NAT 技术的主要作用是？", "把内部私有地址转换为公网地址", ["把域名转换为地址", "为主机分配地址", "加密数据"],
     "NAT 缓解了 IPv4 地址不足。"),
    ("下列地址中属于私有地址的是？", "172.16.10.1", ["172.32.10.1", "11.0.0.1", "192.169.1.1"],
     "私有地址为 10.0.0.0/8、172.16.0.0/12、192.168.0.0/16。"),
    ("IPv6 地址 2001:0DB8:0000:0000:0000:0000:1428:57AB 的简写形式是？", "2001:DB8::1428:57AB",
     ["2001:DB8:0:1428:57AB", "2001::DB8::1428:57AB", "2001:DB8:1428:57AB"], "前导零可省，连续的全零段用 :: 表示一次。"),
    ("有限广播地址是？", "255.255.255.255", ["0.0.0.0", "127.0.0.1", "224.0.0.1"], "有限广播只在本网络内广播。"),
    ("D 类 IP 地址用于？", "组播", ["单播", "广播", "保留实验"], "224.0.0.0～239.255.255.255 为组播地址。"),
]

ROUTING = [
    ("RIP 协议使用的路由度量是？", "跳数", ["带宽", "延迟", "负载"], "RIP 以跳数为度量。"),
    ("RIP 协议中，表示网络不可达的跳数是？", "16", ["15", "255", "1"], "跳数最大 15，16 表示不可达。"),
    ("OSPF 协议属于？", "链路状态路由协议", ["距离向量路由协议", "外部网关协议", "静态路由"], "OSPF 基于链路状态和最短路径算法。"),
    ("OSPF 的主干区域编号是？", "0", ["1", "255", "100"], "所有区域都要与区域 0 相连。"),
    ("BGP 协议属于？", "外部网关协议", ["内部网关协议", "链路状态协议", "应用层协议"], "BGP 用于自治系统之间。"),
    ("路由表中目的地址为 0.0.0.0/0 的路由称为？", "默认路由", ["主机路由", "直连路由", "黑洞路由"], "默认路由匹配所有目的地址。"),
    ("路由器在转发时遵循的匹配原则是？", "最长前缀匹配", ["最短前缀匹配", "随机匹配", "按路由添加顺序"], "前缀越长越具体，优先使用。"),
    ("静态路由的特点是？", "由管理员手工配置，不随拓扑变化自动更新", ["由路由协议自动学习", "只能用于广域网",
                                                       "占用大量带宽"], "静态路由配置简单、开销小。"),
    ("三层交换机与二层交换机的主要区别是？", "具有路由功能", ["端口更多", "不能划分 VLAN", "只能用光纤"], "三层交换机能在 VLAN 之间路由。"),
    ("距离向量路由协议可能出现的问题是？", "路由环路（计数到无穷）", ["不能学习路由", "只能有一条路由", "不支持子网"],
     "水平分割、毒性逆转等用于避免环路。"),
    ("路由器的 POS 接口用于连接？", "SONET/SDH 光纤链路", ["双绞线以太网", "无线网", "电话线"], "POS 即 Packet over SONET/SDH。"),
    ("配置 OSPF 时 network 命令后面跟的是？", "网络地址和通配符掩码", ["网络地址和子网掩码", "接口名称", "区域名称"],
     "OSPF network 命令使用反掩码（通配符）。"),
]

SECURITY = [
    ("下列属于对称加密算法的是？", "AES", ["RSA", "ECC", "DSA"], "AES 加密和解密使用同一密钥。"),
    ("下列属于非对称加密算法的是？", "RSA", ["DES", "AES", "IDEA"], "RSA 使用公钥和私钥。"),
    ("DES 算法的有效密钥长度是？", "56 位", ["64 位", "128 位", "256 位"], "DES 密钥 64 位，其中 8 位校验，有效 56 位。"),
    ("MD5 算法输出的摘要长度是？", "128 位", ["160 位", "256 位", "64 位"], "MD5 输出 128 位。"),
    ("SHA-1 算法输出的摘要长度是？", "160 位", ["128 位", "256 位", "512 位"], "SHA-1 输出 160 位。"),
    ("数字签名的主要作用是？", "保证信息来源的真实性和完整性，防止抵赖", ["加快传输速度", "压缩数据", "隐藏 IP 地址"],
     "签名用发送方私钥生成，用公钥验证。"),
    ("发送方用于生成数字签名的密钥是？", "发送方的私钥", ["发送方的公钥", "接收方的公钥", "接收方的私钥"], "私钥签名，公钥验证。"),
    ("拒绝服务（DoS）攻击的目的是？", "使目标系统无法提供正常服务", ["窃取密码", "修改网页", "植入后门"], "DoS 耗尽目标资源。"),
    ("入侵防护系统（IPS）与入侵检测系统（IDS）的主要区别是？", "IPS 串接在网络中并能主动阻断攻击",
     ["IDS 能阻断攻击而 IPS 不能", "二者完全相同", "IPS 只能检测病毒"], "IPS 在线部署，可实时阻断。"),
    ("防火墙中 DMZ 区通常放置？", "对外提供服务的服务器", ["内部数据库", "员工个人电脑", "备份磁带"], "DMZ 隔离区放置 Web 等公开服务器。"),
    ("在 Cisco PIX 防火墙上，把内部地址转换为外部地址需要配合使用的命令是？", "nat 和 global", ["static 和 conduit",
                                                                       "route 和 ip", "access-list 和 fixup"],
     "nat 指定内部地址，global 指定外部地址池。"),
    ("计算机病毒的特征不包括？", "免疫性", ["传染性", "隐蔽性", "破坏性"], "病毒具有传染性、隐蔽性、潜伏性和破坏性。"),
    ("SSL/TLS 协议主要用于？", "在传输层之上为通信提供加密和认证", ["分配 IP 地址", "路由选择", "域名解析"],
     "HTTPS 即 HTTP over TLS。"),
    ("网络蠕虫与普通病毒的主要区别是？", "能够通过网络自我传播，不需要寄生在宿主程序中", ["不会造成危害", "只感染文档",
                                                                    "不能复制自身"], "蠕虫利用网络漏洞主动传播。"),
    ("下列关于 Kerberos 的说法中正确的是？", "基于对称密钥的第三方认证协议", ["基于公钥证书的签名算法", "一种防火墙",
                                                          "一种病毒"], "Kerberos 使用票据和对称密钥。"),
    ("数据备份中，只备份上次完全备份之后变化数据的方式是？", "差异备份", ["增量备份", "完全备份", "镜像备份"],
     "差异备份以最近一次完全备份为基准。"),
    ("信息安全的基本要素不包括？", "高速性", ["机密性", "完整性", "可用性"], "信息安全三要素：机密性、完整性、可用性。"),
    ("网络钓鱼攻击通常利用的是？", "伪造的网站或邮件骗取用户信息", ["硬件故障", "停电", "网络拥塞"], "钓鱼属于社会工程学攻击。"),
]

MANAGEMENT = [
    ("SNMP 协议默认使用的传输层协议是？", "UDP", ["TCP", "ICMP", "IGMP"], "SNMP 基于 UDP。"),
    ("SNMP 的管理信息库称为？", "MIB", ["SMI", "RMON", "DNS"], "管理对象存放在 MIB 中。"),
    ("SNMP 中，代理主动向管理站报告事件的报文是？", "Trap", ["Get", "Set", "GetNext"], "Trap 由代理主动发送。"),
    ("ISO 定义的网络管理功能不包括？", "用户管理", ["配置管理", "故障管理", "性能管理"],
     "五大功能：配置、故障、性能、安全、计费管理。"),
    ("Windows 中用于显示本机 IP 配置的命令是？", "ipconfig", ["ping", "tracert", "nslookup"], "ipconfig /all 显示详细配置。"),
    ("用于测试网络连通性的命令是？", "ping", ["ipconfig", "arp", "netstat"], "ping 发送 ICMP 回显请求。"),
    ("用于跟踪数据包经过的路由器的命令是？", "tracert", ["ping", "netstat", "route"], "tracert 依次增加 TTL 探测各跳。"),
    ("用于显示网络连接和端口状态的命令是？", "netstat", ["ping", "nslookup", "arp"], "netstat -a 显示连接和监听端口。"),
    ("用于查询域名对应 IP 地址的命令是？", "nslookup", ["ipconfig", "route", "tracert"], "nslookup 向 DNS 服务器查询。"),
    ("tracert 命令利用 IP 报文中的哪个字段实现逐跳探测？", "TTL", ["TOS", "协议", "标识"], "TTL 为 0 时路由器返回超时报文。"),
    ("Sniffer 等协议分析工具的作用是？", "捕获并分析网络数据包", ["分配地址", "加密数据", "路由选择"], "协议分析器用于排查网络问题。"),
    ("NetFlow 技术主要用于？", "采集网络流量信息", ["加密通信", "分配 VLAN", "域名解析"], "NetFlow 统计流的信息用于流量分析。"),
]

OTHER = [
    ("DNS 服务器的主要作用是？", "域名解析", ["地址分配", "文件传输", "邮件转发"], "DNS 把域名解析为 IP 地址。"),
    ("DHCP 服务器的主要作用是？", "为客户机动态分配 IP 地址", ["解析域名", "转发邮件", "加密数据"], "DHCP 自动分配地址和参数。"),
    ("DHCP 客户机获取地址时发送的第一个报文是？", "DHCP Discover", ["DHCP Offer", "DHCP Request", "DHCP Ack"],
     "顺序为 Discover、Offer、Request、Ack。"),
    ("DHCP 客户机在获得地址前使用的源 IP 地址是？", "0.0.0.0", ["255.255.255.255", "127.0.0.1", "169.254.0.1"],
     "尚无地址时用 0.0.0.0 作为源地址。"),
    ("Windows 中释放 DHCP 分配地址的命令是？", "ipconfig /release", ["ipconfig /renew", "ipconfig /all", "ipconfig /flushdns"],
     "/release 释放，/renew 重新获取。"),
    ("DNS 资源记录中，表示邮件交换器的是？", "MX", ["A", "CNAME", "PTR"], "MX 记录指明邮件服务器。"),
    ("DNS 资源记录中，表示别名的是？", "CNAME", ["A", "MX", "NS"], "CNAME 为规范名记录。"),
    ("Web 服务器中，用于限制访问者的 IP 地址的配置属于？", "IP 地址和域名限制", ["主目录设置", "默认文档", "MIME 类型"],
     "可按 IP 地址允许或拒绝访问。"),
    ("FTP 协议中传输数据的默认端口是？", "20", ["21", "23", "25"], "21 用于控制连接，20 用于数据连接（主动模式）。"),
    ("电子邮件系统中，从服务器读取邮件使用的协议是？", "POP3", ["SMTP", "HTTP", "SNMP"], "POP3 和 IMAP 用于收取邮件。"),
    ("Telnet 协议的作用是？", "远程登录", ["文件传输", "发送邮件", "网络管理"], "Telnet 提供远程终端访问。"),
    ("在 Windows Server 中，提供活动目录服务的是？", "域控制器", ["DNS 服务器", "文件服务器", "打印服务器"],
     "域控制器保存活动目录数据库。"),
]

PORTS = [("HTTP", 80), ("HTTPS", 443), ("FTP 控制连接", 21), ("SMTP", 25), ("POP3", 110), ("DNS", 53), ("Telnet", 23),
         ("SNMP", 161), ("SSH", 22), ("IMAP", 143), ("DHCP 服务器", 67), ("DHCP 客户机", 68)]


def design_items():
    items = []
    for low, high in ((24, 2), (48, 4), (16, 2), (24, 4), (48, 2), (12, 1), (32, 2), (24, 1), (48, 6), (20, 2)):
        total = 2 * (low * 100 + high * 1000)
        shown = ("%g Gbps" % (total / 1000))
        items.append(choice_item(len(items), "一台交换机有 %d 个 100/1000Mbps 自适应端口工作在 100Mbps 全双工、%d 个 1000Mbps "
                                 "全双工上联端口，其总带宽最大为？" % (low, high), shown,
                                 ["%g Gbps" % (total / 2000), "%g Gbps" % ((low * 100 + high * 1000) * 4 / 1000),
                                  "%g Gbps" % (total / 1000 + 1)],
                                 "全双工端口带宽按两倍计：2×(%d×100 + %d×1000) Mbps = %s。" % (low, high, shown)))
    return items


def lan_items():
    items = []
    for size, rate in ((64, 10), (64, 100), (1518, 10), (1518, 100), (1518, 1000), (512, 100), (1000, 10), (256, 1000)):
        micros = size * 8 / rate
        shown = "%g 微秒" % micros
        items.append(choice_item(len(items), "在 %d Mbps 以太网上发送一个 %d 字节的帧，发送时间是？" % (rate, size), shown,
                                 ["%g 微秒" % (size / rate), "%g 微秒" % (micros * 10), "%g 微秒" % (micros / 8 * 10)],
                                 "%d 字节 = %d 位，除以 %d Mbps 得 %s。" % (size, size * 8, rate, shown)))
    return items


def internet_items():
    items = []
    samples = ["202.113.78.35/27", "59.67.148.199/26", "10.10.36.129/25", "172.16.45.210/28", "211.81.20.157/29",
               "192.168.10.100/26", "61.159.20.6/30", "125.151.28.63/12", "166.111.4.200/20", "58.45.193.77/22",
               "101.45.0.1/9", "183.27.64.19/18", "203.5.7.250/27", "115.62.99.140/19", "144.12.8.5/21"]
    for text in samples:
        interface = ipaddress.ip_interface(text)
        network = interface.network
        items.append(choice_item(len(items), "IP 地址 %s（前缀 /%d）所在网络的网络地址是？" % (interface.ip, network.prefixlen),
                                 str(network.network_address),
                                 [str(interface.ip), str(network.broadcast_address), str(network.network_address + 1),
                                  str(ipaddress.ip_interface("%s/24" % interface.ip).network.network_address),
                                  str(network.network_address + 2)],
                                 "地址与掩码 %s 按位与，得网络地址 %s。" % (network.netmask, network.network_address)))
        items.append(choice_item(len(items), "IP 地址 %s，子网掩码为 %s，其直接广播地址是？" % (interface.ip, network.netmask),
                                 str(network.broadcast_address),
                                 [str(network.network_address), "255.255.255.255", str(network.broadcast_address - 1),
                                  str(network.broadcast_address + 1)],
                                 "主机号各位全置 1，得直接广播地址 %s。" % network.broadcast_address))
    for text in samples:
        interface = ipaddress.ip_interface(text)
        network = interface.network
        first, last = network.network_address + 1, network.broadcast_address - 1
        items.append(choice_item(len(items), "主机地址 %s/%d 所在子网的第一个可用地址是？" % (interface.ip, network.prefixlen),
                                 str(first), [str(network.network_address), str(first + 1), str(last), str(interface.ip),
                                              str(network.broadcast_address)],
                                 "网络地址 %s 加 1 即第一个可用地址 %s。" % (network.network_address, first)))
        items.append(choice_item(len(items), "主机地址 %s/%d 所在子网的最后一个可用地址是？" % (interface.ip, network.prefixlen),
                                 str(last), [str(network.broadcast_address), str(last - 1), str(first), str(interface.ip),
                                             str(network.network_address)],
                                 "广播地址 %s 减 1 即最后一个可用地址 %s。" % (network.broadcast_address, last)))
    for prefix in (19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30):
        hosts = 2 ** (32 - prefix) - 2
        mask = str(ipaddress.ip_network("0.0.0.0/%d" % prefix).netmask)
        items.append(choice_item(len(items), "子网掩码为 %s 的子网最多可容纳多少台主机？" % mask, hosts,
                                 [hosts + 2, hosts // 2 if hosts > 2 else 4, hosts * 2], "2 的 %d 次方减 2 = %d。" % (
                                     32 - prefix, hosts)))
    return items


def routing_items():
    items = []
    for first, count, prefix in (("59.67.148.0", 4, 24), ("202.113.16.0", 4, 24), ("10.10.32.0", 8, 24),
                                 ("172.20.64.0", 2, 24), ("61.159.80.0", 4, 24), ("211.81.12.0", 4, 24),
                                 ("192.168.96.0", 8, 24), ("58.45.48.0", 2, 24), ("10.30.64.0", 4, 25),
                                 ("172.18.20.0", 4, 23)):
        base = ipaddress.ip_network("%s/%d" % (first, prefix))
        networks = [ipaddress.ip_network("%s/%d" % (base.network_address + i * base.num_addresses, prefix))
                    for i in range(count)]
        summary = networks[0].supernet(new_prefix=prefix - (count.bit_length() - 1))
        listed = "、".join(str(n) for n in networks)
        items.append(choice_item(len(items), "把 %s 聚合为一条路由，聚合后的地址是？" % listed, str(summary),
                                 [str(networks[0].supernet(new_prefix=summary.prefixlen + 1)),
                                  str(networks[0].supernet(new_prefix=summary.prefixlen - 1)), str(networks[-1])],
                                 "这些网络的前 %d 位相同，聚合为 %s。" % (summary.prefixlen, summary)))
    return items


def management_items():
    items = []
    names = [name for name, _ in PORTS]
    for index, (name, port) in enumerate(PORTS):
        wrong = [p for _, p in PORTS if p != port]
        items.append(choice_item(len(items), "%s 默认使用的端口号是？" % name, port,
                                 [wrong[(index * 5 + k * 3) % len(wrong)] for k in range(3)],
                                 "%s 的熟知端口为 %d。" % (name, port)))
    return items


def questions(point, count):
    families = {
        "网络系统结构与设计": (facts(DESIGN), design_items()),
        "局域网技术": (facts(LAN), lan_items()),
        "Internet基础": (facts(INTERNET), internet_items()),
        "路由与交换": (facts(ROUTING), routing_items()),
        "网络安全": (facts(SECURITY),),
        "网络管理": (facts(MANAGEMENT), management_items()),
        "其他": (facts(OTHER),),
    }[point]
    return take(point, count, *families)


COUNTS = {"网络系统结构与设计": 22, "局域网技术": 20, "Internet基础": 82, "路由与交换": 22, "网络安全": 18, "网络管理": 24,
          "其他": 12}
