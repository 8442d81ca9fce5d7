// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

#pragma once

#include <QString>

// What Qt draws for a button's text: "&&" is one "&", any other "&" marks a mnemonic and is not drawn.
inline QString drawnText(const QString& text) {
    QString drawn;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == QLatin1Char('&') && i + 1 < text.size()) {
            ++i;
        }
        drawn += text.at(i);
    }
    return drawn;
}
