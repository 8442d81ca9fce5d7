// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

// One exchange with a host whose name look-up stalls, made and ended as the program makes and ends
// its own: libcurl set up for the whole run, the program's own limits, and libcurl's clean-up on the
// way out while the resolver thread still waits. Prints the status word and how many look-ups still
// wait, then exits.
#include "client_probes.h"
#include "device/device_request.h"
#include "no_name_lookup.h"

#include <cstdio>
#include <string>

int main() {
    const device::CurlGlobal curl;
    if (!curl.ok() || !faults::nameLookupGuarded()) {
        return 2;
    }
    RecordingStatus status;
    (void)device::httpRequest({std::string(faults::stalledName), "6363", "pw"}, "", status);
    std::printf("%s %d\n", qPrintable(status.writes.join(QLatin1Char(','))),
                faults::stalledLookUps().waiting);
    return std::fflush(stdout) == 0 ? 0 : 1;
}
