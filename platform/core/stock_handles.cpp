// stock_handles.cpp — the module instance and the stock icon and cursor, which the
// systems without Win32 do not have: the program only passes them back, so one record
// of each stands for them. The SDL and web backends list this file among their sources;
// the scripted one has its own, which log each call.
#include "platform/platform.h"

struct PlatInstanceRec {};
struct PlatIconRec {};
struct PlatCursorRec {};

InstanceHandle PlatGetModuleHandle() {
    static PlatInstanceRec instance;
    return &instance;
}

IconHandle PlatLoadIcon(int32_t) {
    static PlatIconRec icon;
    return &icon;
}

CursorHandle PlatLoadCursor(int32_t) {
    static PlatCursorRec cursor;
    return &cursor;
}
