// Resource ids of the module: its registration scripts.
#pragma once

#define IDR_SESSIONMGR 104
#define IDR_SCRIPTINGHELPER 114
#define IDR_EXTENDEDERRORHELPER 115
