// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

// A Windows program for tst_wine_run: exits with the status its argument names, or, given "hang",
// waits until it is ended (ten minutes at most).
#include <cstdlib>
#include <string_view>
#include <windows.h>

int main(int argc, char* argv[]) {
    const std::string_view what = argc > 1 ? argv[1] : "0";
    if (what == "hang") {
        constexpr int seconds = 600;
        for (int i = 0; i < seconds; ++i) {
            Sleep(1000);
        }
        return 0;
    }
    return std::atoi(argv[1]);
}
