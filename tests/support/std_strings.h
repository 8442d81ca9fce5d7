// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

#pragma once

#include <QStringList>
#include <string>
#include <vector>

namespace support {

// Qt's texts as UTF-8, the form child_process.h takes command lines and environments in.
[[nodiscard]] inline std::vector<std::string> stdStrings(const QStringList& texts) {
    std::vector<std::string> strings;
    strings.reserve(static_cast<std::size_t>(texts.size()));
    for (const QString& text : texts) {
        strings.push_back(text.toStdString());
    }
    return strings;
}

} // namespace support
