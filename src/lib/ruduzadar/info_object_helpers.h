// The per-object information that an InfoObject hands out: schedule and
// processing information, security information (with and without roles) and
// file operations. They come with their own change; until then nothing makes
// one, and the InfoObject's getters raise a failure that says so.
#pragma once

#include "kestrel/refcount.h"

#define RZ_DECLARE_OBJECT_INFORMATION(name)          \
    class name : public Kestrel400::CRefCount {      \
      private:                                       \
        name() = default;                            \
    };

RZ_DECLARE_OBJECT_INFORMATION(CScheduleInfo)
RZ_DECLARE_OBJECT_INFORMATION(CProcessInfo)
RZ_DECLARE_OBJECT_INFORMATION(CInfoObSecurityInfo)
RZ_DECLARE_OBJECT_INFORMATION(CInfoObSecurityInfo2)
RZ_DECLARE_OBJECT_INFORMATION(CInfoObjFileOpInfo)

#undef RZ_DECLARE_OBJECT_INFORMATION
