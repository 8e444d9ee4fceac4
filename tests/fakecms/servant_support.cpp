/*
 * Puts servants into object adapters, under a fixed key or a generated id, and builds small
 * answers whose memory the caller takes over.
 */
#include <string>

#include "fake_servants.h"
#include "scripted_servant.h"
#include "broker/wide_string.h"

namespace FakeCmsServer {

void ActivateFixed(PortableServer::POA_ptr adapter, const char* key,
                   PortableServer::ServantBase* servant) {
  PortableServer::ObjectId_var id = PortableServer::string_to_ObjectId(key);
  adapter->activate_object_with_id(id.in(), servant);
  // The adapter holds its own reference by now; dropping the creator's leaves the servant's
  // lifetime to the adapter.
  servant->_remove_ref();
}

CORBA::Object_ptr ActivateDynamic(PortableServer::ServantBase* servant) {
  PortableServer::POA_var root = servant->_default_POA();
  PortableServer::ObjectId_var id = root->activate_object(servant);
  servant->_remove_ref();
  return root->id_to_reference(id.in());
}

PLX::PLXs::Buffer* Reversed(const PLX::PLXs::Buffer& in) {
  auto* out = new PLX::PLXs::Buffer;
  out->length(in.length());
  // Octets 1 2 3 come back as 3 2 1; an empty buffer stays empty.
  for (CORBA::ULong i = 0; i < in.length(); ++i) (*out)[i] = in[in.length() - 1 - i];
  return out;
}

CORBA::WChar* WDup(const std::u16string& text) { return Broker::NewCorbaWString(text); }

}  // namespace FakeCmsServer
