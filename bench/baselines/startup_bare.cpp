// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

// Start-up floor: a bare Qt Widgets window with the same kinds and number of controls, ending on its
// first paint. Built twice: with libcurl linked and set up as the panel does (BENCH_WITH_CURL=1), and
// without it, so that the HTTP client library's own cost shows.
#include "baselines/plain_window.h"
#include "support/first_paint.h"

#include <QApplication>

#if BENCH_WITH_CURL
#include "baselines/raw_get.h"
#endif

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
#if BENCH_WITH_CURL
    const bench::CurlSession curl;
#endif
    bench::PlainWindow window;
    const bench::QuitOnFirstPaint quit(window);
    window.show();
    return QApplication::exec();
}
