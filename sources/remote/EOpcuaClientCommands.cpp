// The remote deck commands and the bus exchange of EOpcuaClient, which hold their places in the
// virtual table before they are built: each answers BadNotImplemented without contacting a deck.
#include "remote/EOpcuaClient.h"
#include "remote/ua/statusCodes.h"

namespace {

constexpr int kNotBuilt = static_cast<int>(ua::status::BadNotImplemented);

}  // namespace

int EOpcuaClient::opcuaDeckSetBusValues(const std::string&, EOpcuaDeckBus*) { return kNotBuilt; }
int EOpcuaClient::opcuaDeckGetBusValues(const std::string&, EOpcuaDeckBus*) { return kNotBuilt; }
double EOpcuaClient::opcuaDeckGetOverheadINTEGCINT(const std::string&) { return 0.0; }
int EOpcuaClient::opcuaDeckDoRESET(const std::string&) { return kNotBuilt; }
int EOpcuaClient::opcuaDeckDoRESET_async(const std::string&) { return kNotBuilt; }
int EOpcuaClient::opcuaDeckDoINTEGCINT(const std::string&) { return kNotBuilt; }
int EOpcuaClient::opcuaDeckDoINTEGCINT_parallel() { return kNotBuilt; }
int EOpcuaClient::opcuaDeckDoINTEGCINT_async(const std::string&) { return kNotBuilt; }
int EOpcuaClient::opcuaDeckWait() { return kNotBuilt; }
int EOpcuaClient::opcuaDeckDoSAVESTATE(const std::string&, const std::string&) { return kNotBuilt; }
int EOpcuaClient::opcuaDeckDoRESTORESTATE(const std::string&, const std::string&) { return kNotBuilt; }
int EOpcuaClient::opcuaDeckDoRUN(const std::string&) { return kNotBuilt; }
int EOpcuaClient::opcuaDeckDoRUN_async(const std::string&) { return kNotBuilt; }
