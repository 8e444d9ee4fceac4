// A script for one of the fake CMS's servants: the action, the error code an
// abuse raises and its details; no foreign exception, no forward target and
// no answer value (set value afterwards where the operation returns an any).
#pragma once

#include "fake_control.hh"

namespace FakeCmsTest {

inline FakeCms::Script MakeScript(FakeCms::Action action, CORBA::Short errCode = 0, const wchar_t* details = L"") {
    FakeCms::Script s;
    s.action = action;
    s.errCode = errCode;
    s.details = CORBA::wstring_dup(details);
    s.foreignId = CORBA::string_dup("");
    s.target = CORBA::Object::_nil();
    return s;
}

}  // namespace FakeCmsTest
