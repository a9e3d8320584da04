/*
 * Turns the machine's adapter, ARP, address and route tables into the fixed-width text lines that
 * callers cut by position. Each listing binds the IpHelper once, reads one table through
 * NetTables, hands the read to RowsToList to decide between an error line, an empty-table line and
 * rows, and formats each row with Format and the name tables. Index-to-name lookups map
 * out-of-range codes to the empty name, so a row never fails to format.
 */
#include "net/table_listings.h"

#include <array>
#include <cstdarg>
#include <cstdio>
#include <system_error>

#include "net/address_text.h"
#include "util/text.h"

namespace tarvo {

namespace {

// Interface type names, name n for IANA type n.
constexpr std::array<std::string_view, 145> kAdapterTypeNames = {
    "Other",     "Reg_1822",  "HDH_1822",  "DDN_X25",   "RFC877X25", "Ethernet",  "ISO88023",
    "ISO88024",  "TokenRing", "ISO88026",  "StarLan",   "Proteon10", "Proteon80", "HyperChnl",
    "FDDI",      "LAP_B",     "SDLC",      "DS1",       "E1",        "BasicISDN", "PrimISDN",
    "Prop_P2P",  "PPP",       "Loopback",  "EON",       "Eth_3MB",   "NSIP",      "SLIP",
    "Ultra",     "DS3",       "SIP",       "FrameRly",  "RS232",     "Para",      "Arcnet",
    "Arcnet+",   "ATM",       "MIO_X25",   "Sonet",     "X25_PLE",   "ISO88022",  "LocalTalk",
    "SMDS_DXI",  "FrmRlySrv", "V35",       "HSSI",      "HIPPI",     "Modem",     "AAL5",
    "SonetPath", "Sonet_VT",  "SMDS_ICIP", "Prop_Virt", "Prop_Mux",  "IEEE80212", "FibreChnl",
    "HIPPIifce", "FrmRlyIcn", "ALanE8023", "ALanE8025", "CCT_Emul",  "FastEther", "ISDN",
    "V11",       "V36",       "G703_64K",  "G703_2MB",  "QLLC",      "FastEthFX", "Channel",
    "IEEE80211", "IBM370",    "Escon",     "DSLW",      "ISDN_S",    "ISDN_U",    "LAP_D",
    "IPSwitch",  "RSRB",      "ATM_Logic", "DSO",       "DOSBundle", "BSC",       "Async",
    "CNR",       "ISO88025",  "EPLRS",     "ARAP",      "Prop_CNLS", "HostPad",   "TermPad",
    "FrmRlyMPI", "X213",      "ADSL",      "RADSL",     "SDSL",      "VDSL",      "ISO88025",
    "Myrinet",   "Voice_EM",  "Voice_FX0", "Voice_FXS", "Voice_Cap", "VOIP",      "ATM_DXI",
    "ATM_FUNI",  "ATM_IMA",   "PPPMulti",  "IpOvCDLC",  "IpOvCLAW",  "Stck2Stck", "VirtIPAdr",
    "MPC",       "IpOv_ATM",  "88025Fibr", "TDLC",      "GigaBit",   "HDLC",      "LAP_F",
    "V37",       "X25_MLP",   "X25_Hunt",  "TransHDLC", "InterLeav", "Fast",      "IP",
    "CATV_MACL", "CATV_DwnS", "CATV_UpSt", "A12MPP_Sw", "Tunnel",    "Coffee",    "CES",
    "ATM_SubIF", "L2_VLAN",   "L3_IPVLAN", "L3_IPXVLN", "PowerLine", "MedaiMail", "DTM",
    "DCN",       "IPForward", "MSDSL",     "IEEE1394",  "TV_RcvOly"};

// Index 0 of this table and the two route tables is the empty name, so code 0 prints as an empty
// field, just like an out-of-range code.
constexpr std::array<std::string_view, 5> kArpTypeNames = {"", "Other", "Invalid", "Dynamic",
                                                           "Static"};
constexpr std::array<std::string_view, 5> kRouteTypeNames = {"", "other", "invalid", "local",
                                                             "remote"};
constexpr std::array<std::string_view, 19> kRouteProtocolNames = {
    "",      "OTHER", "LOCAL", "NETMGMT", "ICMP", "EGP",   "GGP",       "HELO",   "RIP",    "IS_IS",
    "ES_IS", "CISCO", "BBN",   "OSPF",    "BGP",  "BOOTP", "AUTO_STAT", "STATIC", "NOT_DOD"};
constexpr std::array<std::string_view, 8> kOperStatusNames = {
    "IF_OPER_STATUS_NONE",        "IF_OPER_STATUS_UP",
    "IF_OPER_STATUS_DOWN",        "IF_OPER_STATUS_TESTING",
    "IF_OPER_STATUS_UNKNOWN",     "IF_OPER_STATUS_DORMANT",
    "IF_OPER_STATUS_NOT_PRESENT", "IF_OPER_STATUS_LOWER_LAYER_DOWN"};

// The adapter rows carry no operational state.
constexpr uint32_t kOperStatusNone = 0;
// Sizes of the adapter record's name and description fields, terminator included.
constexpr std::size_t kAdapterNameField = 260;
// Both sizes count the terminator, so RecordField keeps at most one character less than each.
constexpr std::size_t kAdapterDescriptionField = 132;
constexpr char kZeroAddress[] = "0.0.0.0";

template <std::size_t N>
std::string_view NameAt(const std::array<std::string_view, N>& table, uint32_t index) {
  // Out-of-range codes give an empty view instead of reading past the table.
  return index < N ? table[index] : std::string_view{};
}

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list copy;
  // The measuring pass consumes its va_list, so it runs on a copy and the untouched `args` is kept
  // for the writing pass.
  va_copy(copy, args);
  int size = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  // A negative size (an encoding error) yields an empty string rather than a huge allocation.
  std::string text(size > 0 ? static_cast<std::size_t>(size) : 0, '\0');
  // The buffer is size + 1 because vsnprintf writes a terminator; std::string keeps room for it
  // past size(). Example: "%2.2d" with 1 measures 2 and writes "01".
  if (size > 0) std::vsnprintf(text.data(), text.size() + 1, format, args);
  va_end(args);
  return text;
}

// A fixed-size character field of the adapter record: cut to its size, blanks and NULs trimmed.
std::string RecordField(const std::string& text, std::size_t field_size) {
  // Keeps at most field_size - 1 characters, for example the first 259 of a 300-character name.
  std::string cut = text.substr(0, std::min(text.size(), field_size - 1));
  std::size_t nul = cut.find('\0');
  // Text after an embedded NUL is dropped, as a C string field would end there.
  if (nul != std::string::npos) cut.resize(nul);
  return Trim(cut);
}

// Lines show only the first server or gateway; an empty list prints as blanks in its padded field.
std::string FirstOf(const std::vector<std::string>& texts) {
  return texts.empty() ? std::string() : texts.front();
}

std::string AdapterLineA(const AdapterRow& a) {
  return RecordField(a.name, kAdapterNameField) + "|" +
         RecordField(a.description, kAdapterDescriptionField) + "|";
}

std::string AdapterLineB(const AdapterRow& a) {
  std::string type(AdapterTypeName(a.type));
  // "%8.8X" pads the index to eight hex digits, so 12 prints as "0000000C". DHCP prints as 1 or 0,
  // and the last field is always "IF_OPER_STATUS_NONE" because the rows carry no state.
  return Format("%8.8X|%-6s|%16s|%2d|%16s|%16s|%16s|%16s|%-30s", a.index, type.c_str(),
                MacToText(a.hardware).c_str(), a.dhcp_enabled ? 1 : 0, FirstOf(a.gateways).c_str(),
                FirstOf(a.dhcp_servers).c_str(), FirstOf(a.wins_servers).c_str(),
                FirstOf(a.dns_servers).c_str(),
                std::string(OperStatusName(kOperStatusNone)).c_str());
}

std::string AdapterLineC(const AdapterRow& a) {
  // Works on a copy so the placeholder never enters the caller's row.
  std::vector<AdapterAddress> addresses = a.addresses;
  if (addresses.empty()) addresses.push_back({kZeroAddress, kZeroAddress});
  std::string line = std::to_string(addresses.size()) + " IP Addresse(s): ";
  for (const AdapterAddress& address : addresses)
    line += address.address + "/" + address.mask + " | ";
  return line;
}

constexpr char kAdapterLineD[] = "  ";

}  // namespace

std::string_view AdapterTypeName(uint32_t type) {
  // Types are 1-based against the table: type 1 gives "Other" and type 6 gives "Ethernet". Type 0
  // and anything above 145 give the empty name.
  return type >= 1 && type <= kAdapterTypeNames.size() ? kAdapterTypeNames[type - 1]
                                                       : std::string_view{};
}
std::string_view ArpTypeName(uint32_t type) {
  return NameAt(kArpTypeNames, type);
}
std::string_view RouteTypeName(uint32_t type) {
  return NameAt(kRouteTypeNames, type);
}
std::string_view RouteProtocolName(uint32_t protocol) {
  return NameAt(kRouteProtocolNames, protocol);
}
std::string_view OperStatusName(uint32_t status) {
  return NameAt(kOperStatusNames, status);
}

std::string SystemMessage(int error) {
  return std::system_category().message(error);
}

bool IpHelper::BindIpHelper() {
  if (bound_) return true;
  last_error_ = tables_.Open();
  // `last_error_` takes Open's result each time, so a success resets it to 0.
  bound_ = last_error_ == 0;
  return bound_;
}

namespace {

// What a read leaves for its listing. Null when the listing ends here: a failed read adds its
// system message (a table that could not even be asked for adds nothing when `quietUnasked`),
// an empty table adds `emptyText`.
template <typename Row>
const std::vector<Row>* RowsToList(const TableRead<Row>& read, Listing& list,
                                   std::string_view emptyText, bool quietUnasked) {
  // A table that could not be queried adds no line, so the cleared list stays empty.
  if (quietUnasked && read.status == ReadStatus::QueryFailed) return nullptr;
  if (read.status != ReadStatus::Ok) {
    list.push_back(SystemMessage(read.error));
    return nullptr;
  }
  if (read.rows.empty()) {
    list.emplace_back(emptyText);
    return nullptr;
  }
  // The pointer points into `read`, so the caller must keep `read` alive while using the rows;
  // each listing keeps it as a local.
  return &read.rows;
}

}  // namespace

void ListAdapters(IpHelper& helper, Listing* list) {
  if (!list) return;
  // The list is cleared before binding here, so a binding failure leaves only its message. The
  // other listings bind first and so leave the list as it was.
  list->clear();
  if (!helper.BindIpHelper()) {
    list->push_back(SystemMessage(helper.LastError()));
    return;
  }
  TableRead<AdapterRow> read = helper.Tables().ReadAdapters();
  const auto* rows = RowsToList(read, *list, kNoEntries, false);
  if (!rows) return;
  for (const AdapterRow& a : *rows) {
    list->push_back(AdapterLineA(a));
    list->push_back(AdapterLineB(a));
    list->push_back(AdapterLineC(a));
    list->push_back(kAdapterLineD);
  }
}

void ListArpCache(IpHelper& helper, Listing* list) {
  // Without a binding this listing returns before clearing, so the list keeps its old lines.
  if (!list || !helper.BindIpHelper()) return;
  list->clear();
  TableRead<ArpRow> read = helper.Tables().ReadArpTable();
  const auto* rows = RowsToList(read, *list, kArpCacheEmpty, false);
  if (!rows) return;
  for (const ArpRow& r : *rows) {
    std::string type(ArpTypeName(r.type));
    list->push_back(Format("%8X | %12s | %16s| %10s", r.index, MacToText(r.hardware).c_str(),
                           IpToText(r.address).c_str(), type.c_str()));
  }
}

void ListIpAddresses(IpHelper& helper, Listing* list) {
  if (!list || !helper.BindIpHelper()) return;
  list->clear();
  TableRead<IpAddressRow> read = helper.Tables().ReadAddressTable();
  // True: a failed address query leaves the cleared list empty instead of adding a system message.
  const auto* rows = RowsToList(read, *list, kNoEntries, true);
  if (!rows) return;
  for (const IpAddressRow& r : *rows)
    list->push_back(Format("%8.8X|%15s|%15s|%15s|%8.8d", r.index, IpToText(r.address).c_str(),
                           IpToText(r.mask).c_str(), IpToText(r.broadcast).c_str(),
                           static_cast<int32_t>(r.reassembly_size)));
}

void ListRoutes(IpHelper& helper, Listing* list) {
  if (!list || !helper.BindIpHelper()) return;
  list->clear();
  TableRead<RouteRow> read = helper.Tables().ReadRouteTable();
  // Like the address listing, a route table that could not be queried leaves the list empty.
  const auto* rows = RowsToList(read, *list, kNoEntries, true);
  if (!rows) return;
  for (const RouteRow& r : *rows) {
    std::string type(RouteTypeName(r.type)), protocol(RouteProtocolName(r.protocol));
    // Only the first metric is printed, padded to two digits (1 prints as "01"). The AS number is
    // padded to five.
    list->push_back(Format(
        "%15s|%15s|%15s|%8.8X|%7s|   %5.5d|    %7s|        %2.2d", IpToText(r.destination).c_str(),
        IpToText(r.mask).c_str(), IpToText(r.next_hop).c_str(), r.index, type.c_str(),
        static_cast<int32_t>(r.next_hop_as), protocol.c_str(), static_cast<int32_t>(r.metric[0])));
  }
}

}  // namespace tarvo
