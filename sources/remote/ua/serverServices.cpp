// The attribute, view and method services of the server.
#include <algorithm>

#include "platform/random.h"
#include "remote/ua/indexRange.h"
#include "remote/ua/serverInternal.h"

namespace ua {

namespace {

// Each open continuation keeps its own copy of the references not yet sent, so this cap bounds
// what one session can make the server hold. Past it, browse answers BadNoContinuationPoints for
// that node.
constexpr std::size_t maxContinuationsPerSession = 16;

NodeId ns0(std::uint32_t id) { return NodeId::numeric(0, id); }

// T has to be named at the call because the parameter's type depends on it and cannot be deduced.
// That also lets a plain literal convert: valueOf<TypeId::UInt32>(0) stores an unsigned 32-bit
// zero. The status flag is left unset here.
template <TypeId T> DataValue valueOf(const typename Variant::Element<T>::type& v)
{
    DataValue dv;
    dv.hasValue = true;
    dv.value.setScalar<T>(v);
    return dv;
}

// A result with a status and no value. The callers use it to replace a whole DataValue, so a
// half-filled value or its timestamps do not travel with an error.
DataValue badValue(StatusCode code)
{
    DataValue dv;
    dv.hasStatus = true;
    dv.status = code;
    return dv;
}

// The node classes that have an IsAbstract attribute; readAttribute refuses that attribute for the
// others.
bool isType(NodeClass c)
{
    return c == NodeClass::ObjectType || c == NodeClass::VariableType || c == NodeClass::ReferenceType ||
           c == NodeClass::DataType;
}

}  // namespace

// Turns standard nodes into data-source variables whose values are computed at each read. The
// callbacks capture this Impl, which also owns the address space holding them. No write callback
// is set here, and writeNodeValue refuses a data source without one.
void Server::Impl::attachStandardValues()
{
    // Values of namespace 0 that follow the server's state.
    auto attach = [&](std::uint32_t nodeId, std::function<void(Variant&)> fill) {
        Node* node = space.find(ns0(nodeId));
        // An address space that lacks the node is accepted: that value is simply not attached.
        if (node == nullptr) return;
        node->hasDataSource = true;
        // fill is captured by copy because the parameter is gone once attach returns, while the
        // callback stays in the node.
        node->dataSource.read = [fill](Server&, const NodeId&, void*, DataValue& dv) {
            dv.hasValue = true;
            fill(dv.value);
            return status::Good;
        };
    };
    // The list is fetched at read time, so a namespace added after this call shows up too.
    attach(id::Server_NamespaceArray, [this](Variant& v) { v.setArray<TypeId::String>(space.namespaces()); });
    attach(id::Server_ServerArray, [this](Variant& v) { v.setArray<TypeId::String>({config.applicationUri}); });
    attach(id::Server_ServerStatus_StartTime, [this](Variant& v) { v.setScalar<TypeId::DateTime>(startTime); });
    attach(id::Server_ServerStatus_CurrentTime, [](Variant& v) { v.setScalar<TypeId::DateTime>(dateTimeNow()); });
    attach(id::Server_ServerStatus_State, [](Variant& v) { v.setScalar<TypeId::Int32>(0); });
    // The structure is built anew for each read, so the current time in it is that of the read,
    // while the start and build times both repeat startTime.
    attach(id::Server_ServerStatus, [this](Variant& v) {
        ServerStatusDataType status;
        status.startTime = startTime;
        status.currentTime = dateTimeNow();
        status.buildInfo.productUri = config.productUri;
        status.buildInfo.manufacturerName = "zelint";
        status.buildInfo.productName = config.applicationName;
        status.buildInfo.softwareVersion = "1.0";
        status.buildInfo.buildNumber = "1";
        status.buildInfo.buildDate = startTime;
        v.setScalar<TypeId::ExtensionObject>(makeExtensionObject(id::ServerStatusDataType_Encoding, status));
    });
    // These limits all report the one setting maxOperationsPerRequest, read from the configuration
    // each time rather than copied now.
    for (std::uint32_t limit : {id::MaxNodesPerRead, id::MaxNodesPerWrite, id::MaxNodesPerMethodCall,
                                id::MaxNodesPerBrowse, id::MaxNodesPerTranslateBrowsePathsToNodeIds})
        attach(limit, [this](Variant& v) {
            v.setScalar<TypeId::UInt32>(static_cast<std::uint32_t>(config.maxOperationsPerRequest));
        });
}

// ---- Read and Write ----

StatusCode Server::Impl::readNodeValue(Node& node, DataValue& value)
{
    // Starts from an empty DataValue, so nothing the caller left in it can pass for part of the
    // answer.
    value = DataValue();
    if (!node.hasDataSource) {
        // A variable that was never given a value reads as Good with no value, not as an error.
        value.hasValue = !node.value.isEmpty();
        value.value = node.value;
        return status::Good;
    }
    StatusCode rc = node.dataSource.read(server, node.nodeId, node.context, value);
    // Whatever the callback filled in before failing is discarded, and its status goes into the
    // value as well as into the return. That is why readAttribute can ignore the returned code.
    if (rc != status::Good) {
        value = badValue(rc);
        return rc;
    }
    // A callback may return Good and still mark the value itself bad. The value is then left as
    // the callback made it, and the bad status is also returned, so a caller looking only at the
    // return code sees the failure.
    return value.hasStatus && isBad(value.status) ? value.status : status::Good;
}

// Tests run from the node to the value: may it be written, is there a value, does its shape fit,
// does its type fit. The first failure is the answer and nothing has changed by then. checkAccess
// switches off only the access level test; the others run either way.
StatusCode Server::Impl::writeNodeValue(Node& node, const DataValue& value, bool checkAccess)
{
    if (checkAccess && (node.accessLevel & 0x02) == 0) return status::BadNotWritable;
    if (node.hasDataSource && !node.dataSource.write) return status::BadNotWritable;
    // An empty value counts as a type mismatch, so a write cannot clear a variable.
    if (!value.hasValue || value.value.isEmpty()) return status::BadTypeMismatch;
    const Variant& v = value.value;
    // Rank -1 takes scalars only and ranks from 1 up take arrays only; other ranks, such as the
    // default -2, pass both. The number of dimensions is not compared: an array written to a node
    // of rank 2 passes this test.
    if ((node.valueRank == -1 && v.isArray()) || (node.valueRank >= 1 && !v.isArray()))
        return status::BadTypeMismatch;
    // A non-empty list replaces the test against dataType altogether, so it can admit types that
    // dataType would refuse or leave out the one it names.
    if (!node.acceptedWriteTypes.empty()) {
        if (std::find(node.acceptedWriteTypes.begin(), node.acceptedWriteTypes.end(), v.type()) ==
            node.acceptedWriteTypes.end())
            return status::BadTypeMismatch;
    } else {
        // Null here means that no single built-in type is demanded, so a value of whatever type is
        // taken.
        TypeId wanted = space.builtInTypeOf(node.dataType);
        if (wanted != TypeId::Null && wanted != v.type()) return status::BadTypeMismatch;
    }
    if (node.hasDataSource) return node.dataSource.write(server, node.nodeId, node.context, value);
    // Only the variant is kept. A status or timestamps sent with the write are dropped for a
    // variable that stores its own value.
    node.value = v;
    return status::Good;
}

// Answers one attribute of one node. A case that does not apply to the node's class breaks out of
// the switch and ends, like an unknown attribute id, in BadAttributeIdInvalid. Failures are
// carried in the returned value's status.
DataValue Server::Impl::readAttribute(const ReadValueId& item, std::int32_t timestamps)
{
    Node* found = space.find(item.nodeId);
    if (found == nullptr) return badValue(status::BadNodeIdUnknown);
    Node& node = *found;
    NodeClass nc = node.nodeClass;
    bool variable = nc == NodeClass::Variable;
    switch (item.attributeId) {
    case attr::NodeId: return valueOf<TypeId::NodeId>(node.nodeId);
    case attr::NodeClass: return valueOf<TypeId::Int32>(static_cast<std::int32_t>(nc));
    case attr::BrowseName: return valueOf<TypeId::QualifiedName>(node.browseName);
    case attr::DisplayName: return valueOf<TypeId::LocalizedText>(node.displayName);
    case attr::Description: return valueOf<TypeId::LocalizedText>(node.description);
    // Zero means that no attribute is writable through these masks, which agrees with write: it
    // refuses attributes other than Value.
    case attr::WriteMask:
    case attr::UserWriteMask: return valueOf<TypeId::UInt32>(0);
    case attr::IsAbstract:
        if (!isType(nc)) break;
        return valueOf<TypeId::Boolean>(node.isAbstract ? 1 : 0);
    case attr::Symmetric:
        if (nc != NodeClass::ReferenceType) break;
        return valueOf<TypeId::Boolean>(node.symmetric ? 1 : 0);
    case attr::InverseName:
        if (nc != NodeClass::ReferenceType) break;
        return valueOf<TypeId::LocalizedText>(node.inverseName);
    case attr::EventNotifier:
        if (nc != NodeClass::Object && nc != NodeClass::View) break;
        return valueOf<TypeId::Byte>(node.eventNotifier);
    case attr::Value: {
        if (!variable && nc != NodeClass::VariableType) break;
        // The access level belongs to variables, so the value of a VariableType is read without
        // this test.
        if (variable && (node.accessLevel & 0x01) == 0) return badValue(status::BadNotReadable);
        DataValue dv;
        readNodeValue(node, dv);
        // The two tests together cover the choices: 1 drops the source time and adds the server
        // time, 2 keeps the source time and adds the server time, 3 drops the source time and adds
        // none, and 0 leaves the value as readNodeValue gave it.
        if (timestamps == 1 || timestamps == 3) {
            dv.hasSourceTimestamp = false;
            dv.hasSourcePicoseconds = false;
        }
        if (timestamps == 1 || timestamps == 2) {
            dv.hasServerTimestamp = true;
            dv.serverTimestamp = dateTimeNow();
        }
        return dv;
    }
    case attr::DataType:
        if (!variable && nc != NodeClass::VariableType) break;
        return valueOf<TypeId::NodeId>(node.dataType);
    case attr::ValueRank:
        if (!variable && nc != NodeClass::VariableType) break;
        return valueOf<TypeId::Int32>(node.valueRank);
    // Built by hand because valueOf makes scalars only. A node without dimensions gives an empty
    // array, not a missing value.
    case attr::ArrayDimensions: {
        if (!variable && nc != NodeClass::VariableType) break;
        DataValue dv;
        dv.hasValue = true;
        dv.value.setArray<TypeId::UInt32>(node.arrayDimensions);
        return dv;
    }
    case attr::AccessLevel:
        if (!variable) break;
        return valueOf<TypeId::Byte>(node.accessLevel);
    case attr::UserAccessLevel:
        if (!variable) break;
        return valueOf<TypeId::Byte>(node.userAccessLevel);
    case attr::MinimumSamplingInterval:
        if (!variable) break;
        return valueOf<TypeId::Double>(node.minimumSamplingInterval);
    case attr::Historizing:
        if (!variable) break;
        return valueOf<TypeId::Boolean>(node.historizing ? 1 : 0);
    case attr::Executable:
        if (nc != NodeClass::Method) break;
        return valueOf<TypeId::Boolean>(node.executable ? 1 : 0);
    case attr::UserExecutable:
        if (nc != NodeClass::Method) break;
        return valueOf<TypeId::Boolean>(node.userExecutable ? 1 : 0);
    default:
        break;
    }
    return badValue(status::BadAttributeIdInvalid);
}

// Results follow the order of the request, one for each item, and a failed item takes its place as
// a status. The loop ends early only when the writer has passed its limit, since the caller then
// drops the results for a fault.
void Server::Impl::read(const ReadRequest& request, ResultWriter& results)
{
    for (const ReadValueId& item : request.nodesToRead) {
        DataValue dv = readAttribute(item, request.timestampsToReturn);
        // The range is cut out of dv.value in place. A value already marked bad is skipped so that
        // its own status reaches the client instead of an index range error.
        if (!item.indexRange.empty() && !(dv.hasStatus && isBad(dv.status))) {
            StatusCode rc = applyIndexRange(item.indexRange, dv.value);
            if (rc != status::Good) dv = badValue(rc);
        }
        if (!results.add(dv)) return;
    }
}

// Items are applied one by one in request order, and a refused item does not undo or stop the
// others. A node named twice ends up with the later value if both writes are accepted.
void Server::Impl::write(const WriteRequest& request, ResultWriter& results)
{
    for (const WriteValue& item : request.nodesToWrite) {
        Node* node = space.find(item.nodeId);
        StatusCode rc;
        if (node == nullptr) rc = status::BadNodeIdUnknown;
        else if (item.attributeId == 0 || item.attributeId > attr::Last) rc = status::BadAttributeIdInvalid;
        else if (!item.indexRange.empty()) rc = status::BadIndexRangeInvalid;  // no partial writes
        else if (item.attributeId != attr::Value || node->nodeClass != NodeClass::Variable) rc = status::BadNotWritable;
        else rc = writeNodeValue(*node, item.value, true);
        if (!results.add(rc)) return;
    }
}

// ---- Browse ----

namespace {

// Chooses and describes the references of one browsed node. It holds references to the address
// space and the description, so it must not outlive either; browse creates one per node and checks
// the direction and reference type before using it.
struct BrowseFilter {
    const AddressSpace& space;
    const BrowseDescription& d;

    bool matches(const Reference& r) const
    {
        // Each direction excludes the opposite one, so a description asking for both passes the
        // two tests untouched.
        if (d.browseDirection == BrowseDirection::Forward && !r.isForward) return false;
        if (d.browseDirection == BrowseDirection::Inverse && r.isForward) return false;
        if (!d.referenceTypeId.isNull()) {
            if (d.includeSubtypes ? !space.isSubtypeOf(r.referenceTypeId, d.referenceTypeId)
                                  : r.referenceTypeId != d.referenceTypeId)
                return false;
        }
        // The mask is matched bit by bit against the numeric node class: a mask of 3 takes classes
        // 1 and 2. With a mask set, a target absent from the address space is dropped because its
        // class is unknown; with mask 0 it stays.
        if (d.nodeClassMask != 0) {
            const Node* target = space.find(r.target);
            if (target == nullptr || (d.nodeClassMask & static_cast<std::uint32_t>(target->nodeClass)) == 0)
                return false;
        }
        return true;
    }

    // Fills just the fields the result mask asks for: a mask of 0x0C gives the node class and the
    // browse name. The direction and the target id are set whatever the mask says, and for a
    // target absent from the address space little more than these is known.
    ReferenceDescription describe(const Reference& r) const
    {
        ReferenceDescription out;
        std::uint32_t mask = d.resultMask;
        if (mask & 0x01) out.referenceTypeId = r.referenceTypeId;
        out.isForward = r.isForward;
        out.nodeId.nodeId = r.target;
        if (const Node* target = space.find(r.target)) {
            if (mask & 0x04) out.nodeClass = target->nodeClass;
            if (mask & 0x08) out.browseName = target->browseName;
            if (mask & 0x10) out.displayName = target->displayName;
            // Objects and variables are the instances that have a type definition; for other
            // classes the field stays at its default.
            if ((mask & 0x20) && (target->nodeClass == NodeClass::Object || target->nodeClass == NodeClass::Variable))
                out.typeDefinition.nodeId = space.typeDefinitionOf(*target);
        }
        return out;
    }
};

}  // namespace

void Server::Impl::browse(Session& session, const BrowseRequest& request, ResultWriter& results)
{
    // Continuation points of a response given up are never handed out: they go with it.
    std::size_t continuationsBefore = session.continuations.size();
    // Zero means no limit. The configured limit caps the client's wish: with 100 configured, a
    // request for 0 or 500 becomes 100 and one for 50 stays 50.
    std::size_t limit = request.requestedMaxReferencesPerNode;
    if (config.maxReferencesPerNode != 0 && (limit == 0 || limit > config.maxReferencesPerNode))
        limit = config.maxReferencesPerNode;
    for (const BrowseDescription& d : request.nodesToBrowse) {
        BrowseResult result;
        const Node* node = space.find(d.nodeId);
        if (node == nullptr) {
            result.statusCode = status::BadNodeIdUnknown;
        } else if (static_cast<std::int32_t>(d.browseDirection) < 0 ||
                   static_cast<std::int32_t>(d.browseDirection) > 2) {
            result.statusCode = status::BadBrowseDirectionInvalid;
        } else if (!d.referenceTypeId.isNull() &&
                   (space.find(d.referenceTypeId) == nullptr ||
                    space.find(d.referenceTypeId)->nodeClass != NodeClass::ReferenceType)) {
            result.statusCode = status::BadReferenceTypeIdInvalid;
        } else {
            BrowseFilter filter{space, d};
            // The matches are collected in full first, because only their total tells whether a
            // continuation point is needed.
            std::vector<ReferenceDescription> all;
            for (const Reference& r : node->references)
                if (filter.matches(r)) all.push_back(filter.describe(r));
            // With 250 matches and a limit of 100, the answer carries 100 and the continuation
            // keeps 150, which browseNext hands out as 100 and then 50. Exactly 100 matches need
            // no continuation.
            if (limit != 0 && all.size() > limit) {
                if (session.continuations.size() >= maxContinuationsPerSession) {
                    result.statusCode = status::BadNoContinuationPoints;
                } else {
                    BrowseContinuation cp;
                    // The id is 16 bytes: a counter in the first four and random bytes in the
                    // rest. The counter keeps ids distinct until it wraps, even if the random
                    // parts were equal.
                    cp.id.assign(16, '\0');
                    platform::fillRandomBytes(&cp.id[0], cp.id.size());
                    cp.id.replace(0, 4, reinterpret_cast<const char*>(&nextContinuation), 4);
                    ++nextContinuation;
                    cp.limit = limit;
                    // The tail must be copied before the resize below cuts it off.
                    cp.remaining.assign(all.begin() + static_cast<std::ptrdiff_t>(limit), all.end());
                    all.resize(limit);
                    result.continuationPoint = cp.id;
                    session.continuations.push_back(std::move(cp));
                }
            }
            // When no continuation point was free, the client gets the status without a partial
            // list, so it cannot take a cut list for a complete one.
            if (result.statusCode == status::Good) result.references = std::move(all);
        }
        if (!results.add(result)) {
            // This request only appends to the deque, so shrinking it to its former length removes
            // exactly the points made here and leaves those of earlier requests.
            session.continuations.resize(continuationsBefore);
            return;
        }
    }
}

// Works through the continuations browse left in this session. Ids are looked up in this session
// alone, so one given to another session is answered as invalid.
void Server::Impl::browseNext(Session& session, const BrowseNextRequest& request, ResultWriter& results)
{
    for (const ByteString& id : request.continuationPoints) {
        BrowseResult result;
        auto it = std::find_if(session.continuations.begin(), session.continuations.end(),
                               [&](const BrowseContinuation& c) { return c.id == id; });
        if (it == session.continuations.end()) {
            result.statusCode = status::BadContinuationPointInvalid;
        } else if (request.releaseContinuationPoints) {
            // A release answers Good with no references and no continuation point, and frees a
            // place under the session's cap.
            session.continuations.erase(it);
        } else {
            // At least one reference is taken per step, so a continuation always moves forward and
            // comes to its end.
            std::size_t limit = std::max<std::size_t>(1, it->limit);
            std::size_t n = std::min(limit, it->remaining.size());
            result.references.assign(it->remaining.begin(), it->remaining.begin() + static_cast<std::ptrdiff_t>(n));
            it->remaining.erase(it->remaining.begin(), it->remaining.begin() + static_cast<std::ptrdiff_t>(n));
            // The last batch removes the continuation and returns no id, which tells the client
            // that the list is complete. Otherwise the same id stays valid: naming it twice in one
            // request gives two consecutive batches.
            if (it->remaining.empty()) session.continuations.erase(it);
            else result.continuationPoint = id;
        }
        if (!results.add(result)) return;
    }
}

// Follows each path one element at a time, keeping the set of nodes reached so far. One name may
// lead to several nodes, so a path can end in several targets.
void Server::Impl::translate(const TranslateBrowsePathsToNodeIdsRequest& request, ResultWriter& results)
{
    for (const BrowsePath& path : request.browsePaths) {
        BrowsePathResult result;
        if (space.find(path.startingNode) == nullptr) {
            result.statusCode = status::BadNodeIdUnknown;
        } else if (path.relativePath.elements.empty()) {
            result.statusCode = status::BadNothingToDo;
        } else {
            std::vector<NodeId> current{path.startingNode};
            for (const RelativePathElement& e : path.relativePath.elements) {
                // Leaving here keeps current non-empty, but the bad status set first prevents the
                // nodes reached so far from being reported as targets.
                if (e.targetName.name.empty()) {
                    result.statusCode = status::BadBrowseNameInvalid;
                    break;
                }
                std::vector<NodeId> next;
                for (const NodeId& from : current) {
                    const Node* node = space.find(from);
                    if (node == nullptr) continue;
                    for (const Reference& r : node->references) {
                        // The flags are opposites, so equal values mean the wrong direction: a
                        // forward reference is skipped when the element asks for inverse ones, and
                        // the other way round.
                        if (r.isForward == e.isInverse) continue;
                        if (!e.referenceTypeId.isNull() &&
                            (e.includeSubtypes ? !space.isSubtypeOf(r.referenceTypeId, e.referenceTypeId)
                                               : r.referenceTypeId != e.referenceTypeId))
                            continue;
                        const Node* target = space.find(r.target);
                        // A node reachable by several routes is kept once, so it is neither
                        // expanded again at the next element nor reported twice.
                        if (target != nullptr && target->browseName == e.targetName &&
                            std::find(next.begin(), next.end(), r.target) == next.end())
                            next.push_back(r.target);
                    }
                }
                current = std::move(next);
                if (current.empty()) break;
            }
            // The status is tested first so that an earlier error is not replaced by BadNoMatch.
            if (result.statusCode == status::Good && current.empty()) result.statusCode = status::BadNoMatch;
            if (result.statusCode == status::Good)
                for (const NodeId& target : current) {
                    BrowsePathTarget t;
                    t.targetId.nodeId = target;
                    result.targets.push_back(t);
                }
        }
        if (!results.add(result)) return;
    }
}

// ---- Call ----

void Server::Impl::call(Session& session, const CallRequest& request, ResultWriter& results)
{
    // Each call passes a chain of checks before the callback runs, and the first failure decides
    // its status. The method is checked before the object, so when both are unknown the answer is
    // BadMethodInvalid. A refused call does not stop the ones after it.
    for (const CallMethodRequest& m : request.methodsToCall) {
        CallMethodResult result;
        Node* method = space.find(m.methodId);
        Node* object = space.find(m.objectId);
        // The method must hang directly on the object by a forward reference of the HasComponent
        // kind. A method found only on the object's type does not count as linked.
        bool linked = false;
        if (object != nullptr && method != nullptr)
            for (const Reference& r : object->references)
                if (r.isForward && r.target == m.methodId && space.isSubtypeOf(r.referenceTypeId, ns0(id::HasComponent)))
                    linked = true;
        if (method == nullptr || method->nodeClass != NodeClass::Method) {
            result.statusCode = status::BadMethodInvalid;
        } else if (object == nullptr) {
            result.statusCode = status::BadNodeIdUnknown;
        } else if (!linked) {
            result.statusCode = status::BadMethodInvalid;
        } else if (!method->executable || !method->userExecutable || !method->method) {
            result.statusCode = status::BadNotExecutable;
        } else if (m.inputArguments.size() < method->inputArguments.size()) {
            result.statusCode = status::BadArgumentsMissing;
        } else if (m.inputArguments.size() > method->inputArguments.size()) {
            result.statusCode = status::BadTooManyArguments;
        } else {
            // All arguments are checked even after one fails, so the client learns the result for
            // each. The counts are equal by now, which keeps the index into the declarations in
            // range.
            bool allGood = true;
            for (std::size_t i = 0; i < m.inputArguments.size(); ++i) {
                const Argument& declared = method->inputArguments[i];
                const Variant& given = m.inputArguments[i];
                TypeId wanted = space.builtInTypeOf(declared.dataType);
                // An empty argument is refused even where the declared type maps to Null, which
                // otherwise accepts each built-in type.
                bool ok = !given.isEmpty() && (wanted == TypeId::Null || wanted == given.type());
                if (ok && declared.valueRank == -1 && given.isArray()) ok = false;
                if (ok && declared.valueRank >= 1 && !given.isArray()) ok = false;
                result.inputArgumentResults.push_back(ok ? status::Good : status::BadTypeMismatch);
                allGood = allGood && ok;
            }
            if (!allGood) {
                result.statusCode = status::BadInvalidArgument;
            } else {
                // The per-argument results are sent only with BadInvalidArgument; once all
                // arguments fit, the list goes out empty.
                result.inputArgumentResults.clear();
                result.outputArguments.resize(method->outputArguments.size());
                // The callback's return code becomes the status of this call alone, and what it
                // left in the outputs goes to the writer with it, whether the code is good or bad.
                result.statusCode = method->method(server, session.sessionId, method->nodeId, method->context,
                                                   object->nodeId, object->context, m.inputArguments,
                                                   result.outputArguments);
            }
        }
        if (!results.add(result)) return;
    }
}

}  // namespace ua
