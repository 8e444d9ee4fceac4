// A script for the fake CMS's servants: the action, with the error code that
// an abuse raises.
#pragma once

#include "fake_control.hh"

namespace SessionTest {

inline FakeCms::Script Scripted(FakeCms::Action action, CORBA::Short errCode = 0) {
    FakeCms::Script s;
    s.action = action;
    s.errCode = errCode;
    s.details = CORBA::wstring_dup(L"scripted");
    s.foreignId = CORBA::string_dup("");
    s.target = CORBA::Object::_nil();
    return s;
}

}  // namespace SessionTest
