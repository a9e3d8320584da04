#pragma once
// The Linux kernel's numbers for link types, neighbour states and route kinds, in which the
// machine's tables are described (platform/kernel_net_facts.h). A Windows build, which has no
// kernel headers of Linux, carries the same numbers (they are part of the kernel's ABI); its
// simulated machine describes itself in them.
#ifdef _WIN32
// clang-format off
inline constexpr int ARPHRD_ARCNET = 7;
inline constexpr int ARPHRD_ATM = 19;
inline constexpr int ARPHRD_CSLIP = 257;
inline constexpr int ARPHRD_DLCI = 15;
inline constexpr int ARPHRD_ETHER = 1;
inline constexpr int ARPHRD_FDDI = 774;
inline constexpr int ARPHRD_FRAD = 770;
inline constexpr int ARPHRD_HDLC = 513;
inline constexpr int ARPHRD_IEEE1394 = 24;
inline constexpr int ARPHRD_IEEE802 = 6;
inline constexpr int ARPHRD_IEEE80211 = 801;
inline constexpr int ARPHRD_IEEE80211_RADIOTAP = 803;
inline constexpr int ARPHRD_IEEE802_TR = 800;
inline constexpr int ARPHRD_IP6GRE = 823;
inline constexpr int ARPHRD_IPGRE = 778;
inline constexpr int ARPHRD_LOOPBACK = 772;
inline constexpr int ARPHRD_NONE = 65534;
inline constexpr int ARPHRD_PPP = 512;
inline constexpr int ARPHRD_RAWHDLC = 518;
inline constexpr int ARPHRD_SIT = 776;
inline constexpr int ARPHRD_SLIP = 256;
inline constexpr int ARPHRD_TUNNEL = 768;
inline constexpr int ARPHRD_TUNNEL6 = 769;
inline constexpr int NUD_DELAY = 8;
inline constexpr int NUD_FAILED = 32;
inline constexpr int NUD_INCOMPLETE = 1;
inline constexpr int NUD_NOARP = 64;
inline constexpr int NUD_PERMANENT = 128;
inline constexpr int NUD_PROBE = 16;
inline constexpr int NUD_REACHABLE = 2;
inline constexpr int NUD_STALE = 4;
inline constexpr int RTN_BLACKHOLE = 6;
inline constexpr int RTN_PROHIBIT = 8;
inline constexpr int RTN_THROW = 9;
inline constexpr int RTN_UNICAST = 1;
inline constexpr int RTN_UNREACHABLE = 7;
inline constexpr int RTN_UNSPEC = 0;
inline constexpr int RTPROT_BGP = 186;
inline constexpr int RTPROT_BOOT = 3;
inline constexpr int RTPROT_DHCP = 16;
inline constexpr int RTPROT_ISIS = 187;
inline constexpr int RTPROT_KERNEL = 2;
inline constexpr int RTPROT_OSPF = 188;
inline constexpr int RTPROT_RA = 9;
inline constexpr int RTPROT_REDIRECT = 1;
inline constexpr int RTPROT_RIP = 189;
inline constexpr int RTPROT_STATIC = 4;
inline constexpr int RTPROT_UNSPEC = 0;
inline constexpr int RT_SCOPE_LINK = 253;
inline constexpr int RT_SCOPE_NOWHERE = 255;
inline constexpr int RT_SCOPE_UNIVERSE = 0;
inline constexpr int RT_TABLE_MAIN = 254;
// clang-format on
#else
#include <linux/if_arp.h>
#include <linux/neighbour.h>
#include <linux/rtnetlink.h>
#endif
