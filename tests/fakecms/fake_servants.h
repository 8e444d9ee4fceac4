// The fake CMS's servants, one family per file, each activated under fixed
// object keys in the adapter given.
#pragma once

#include <omniORB4/CORBA.h>

namespace FakeCmsServer {

// Activates a servant under a fixed key and hands it over to the adapter.
void ActivateFixed(PortableServer::POA_ptr adapter, const char* key,
                   PortableServer::ServantBase* servant);

void ActivateControl(PortableServer::POA_ptr adapter, CORBA::ORB_ptr orb);
void ActivateFactory(PortableServer::POA_ptr adapter);   // "Factory"
void ActivateSession(PortableServer::POA_ptr adapter);   // "Session", "Batch", "WideBatch"
void ActivateLogon(PortableServer::POA_ptr adapter);     // "Logon", "LogonB", "LogonGen1" .. "LogonGen4"
void ActivateFiles(PortableServer::POA_ptr adapter);     // "FileStore"
void ActivateAdmin(PortableServer::POA_ptr adapter);     // "Administrator", "ServiceAdmin"
void ActivatePinger(PortableServer::POA_ptr adapter);    // "Pinger"
void ActivatePlugins(PortableServer::POA_ptr adapter);   // "PluginDistribution"
void ActivateRuduZadar(PortableServer::POA_ptr adapter); // "RuduZadar", "RuduZadarEx4"
void ActivateForeign(PortableServer::POA_ptr adapter);   // "ForeignLogon", "ForeignFactory"

}  // namespace FakeCmsServer
