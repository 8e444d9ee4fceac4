// The CMS's description of an authentication method: the system object
// under parent 26 named after the method, read through the CMS's shared
// RuduZadar and kept in the CMS's wire-object cache.
#include "kestrel/sassert.h"
#include "kestrel/swcharstring_ci.h"
#include "plxhelper/generic_client_exception.h"
#include "plxhelper/property_names.h"
#include "ruduzadar/info_collection.h"
#include "session/collection_detach_guard.h"
#include "session/plugin_interface.h"
#include "session/proxy_factory.h"
#include "session/session_log.h"

using Kestrel400::SWCharString;
using Plxlibhelper400::GenericClientException;

namespace {

constexpr char16_t kUpdateCredential[] = u"SI_UPDATE_DB_CREDENTIAL";
constexpr char16_t kMethodParent[] = u"26";

void Assert(const char* text, int line) {
    if (Kestrel400::ShouldAssert()) Kestrel400::SAssert(__FILE__, line, text);
}

// A string literal of the query language: quotes doubled, so that no method
// name changes the query.
SWCharString Quoted(const SWCharString& text) {
    SWCharString quoted = u"'";
    for (char16_t c : text.str()) {
        quoted += c;
        if (c == u'\'') quoted += u'\'';
    }
    return quoted + u"'";
}

}  // namespace

SWCharString IntProxyFactory_impl::AuthenticationQuery(const SWCharString& method, const ParasSeqNode* parameterNames,
                                                       bool selectAll) {
    SWCharString query;
    if (parameterNames) {
        query = u"SELECT ";
        for (const ParasSeqNode* node = parameterNames; node; node = node->next)
            query += SWCharString(node->name ? node->name : u"") + u", ";
        query += SWCharString(kUpdateCredential) + u" FROM CI_SYSTEMOBJECTS WHERE ";
    } else if (selectAll) {
        query = u"SELECT * FROM CI_SYSTEMOBJECTS WHERE ";
    } else {
        query = SWCharString(u"SELECT ") + kUpdateCredential + u" FROM CI_SYSTEMOBJECTS WHERE ";
    }
    return query + Plxlibhelper400::WP_SI_PARENTID_T + u" = " + kMethodParent + u" AND " +
           Plxlibhelper400::WP_SI_NAME_T + u" = " + Quoted(method);
}

CInfoWireObjectPtr IntProxyFactory_impl::QueryAuthenticationObject(const APSObjectsPtr& aps, const SWCharString& method,
                                                                   const ParasSeqNode* parameterNames, bool selectAll) {
    if (!m_SessionManager) Assert("m_pSessionManager != NULL", __LINE__);
    const Kestrel400::SWCharStringCI key(method);
    if (CInfoWireObjectPtr cached = aps->FindCachedWireObject(key)) return cached;
    const SWCharString query = AuthenticationQuery(method, parameterNames, selectAll);
    try {
        CRuduZadarPtr ruduZadar;
        if (!aps->GetRuduZadar(SWCharString(), ruduZadar) || !ruduZadar) return CInfoWireObjectPtr();
        CInfoCollectionPtr collection = ruduZadar->NewCollection();
        const CollectionDetachGuard detach(collection);
        SESSION_TRACE(u"Executing query %1 to get auth properties", query);
        ruduZadar->Query(0, query, collection);
        if (collection->GetValidSize() >= 1) {
            if (collection->GetValidSize() != 1) Assert("collection->GetValidSize() == 1", __LINE__);
            CInfoCollectionIterator it = collection->GetIterator();
            CInfoWireObjectPtr object = it.m_bAtEnd ? CInfoWireObjectPtr() : it.GetCurrent();
            if (object) {
                aps->CacheWireObject(key, object);
                return object;
            }
        }
        SESSION_TRACE(u"Authentication %1 not found.", method);
        return CInfoWireObjectPtr();
    } catch (const GenericClientException& e) {
        SESSION_TRACE(u"Query for authentication %1 failed.  Reason: %2", method, e.get_Reason());
        throw;
    }
}
