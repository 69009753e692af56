// pad_flight.h — game pads as flight controls. The main loop polls the platform's pad
// slots once per idle pass; what the pads hold goes into g_padKeys beside the keyboard's
// g_keys, and Start presses F1 the way a key-down message does.
#pragma once

// Reads every pad slot and holds the keys they press; with `focused` false (the window
// has lost the keyboard focus) the pads hold nothing, as keys typed elsewhere do nothing.
void PollPads(bool focused);
