// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

#include "panel_process.h"

PanelProcess::PanelProcess(QString display)
    : display_(std::move(display)) {}

PanelProcess::~PanelProcess() {
    stop();
}

QString PanelProcess::program() {
    return QStringLiteral(QUORVANE_PANEL_PATH);
}

bool PanelProcess::start() {
    // Output of an earlier run must not show up in this one's.
    output_.clear();
    support::ChildProcessOptions options;
    options.environment = {QStringLiteral("DISPLAY=") + display_, QStringLiteral("QT_QPA_PLATFORM=xcb")};
    // stdout and stderr arrive as one stream, which output() returns together.
    options.channels = QProcess::MergedChannels;
    return process_.start(program(), {}, options);
}

void PanelProcess::stop() {
    process_.stop();
}

QString PanelProcess::output() {
    // New bytes are added to those already taken, and the whole is decoded each time, so a
    // character split between two reads still comes out right.
    output_ += process_.takeOutput();
    return QString::fromLocal8Bit(output_);
}
