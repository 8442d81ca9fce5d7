// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

#pragma once

#include <QString>

namespace device {

// Big5 as browsers read it, from what ICU's Big5-HKSCS (ibm-1375_P100-2008) made of the same bytes.
// That table gives private-use characters for the Hong Kong characters Unicode encoded after it was
// made, and for the codes the Encoding Standard's big5 leaves unassigned; browsers give the Unicode
// characters (U+00CA U+0304 for 88 62, one code to two characters) and U+FFFD. The standard's big5
// gives no private-use character at all.
[[nodiscard]] QString big5WithoutPrivateUse(const QString& icuText);

} // namespace device
