// stock_handles.cpp — the module instance and the stock icon and cursor, which the
// systems without Win32 do not have: the program only passes them back, so one record
// of each stands for them. A backend that has its own (the scripted one logs each call)
// defines these functions itself, and the linker never takes this file.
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
