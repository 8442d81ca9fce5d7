// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

#pragma once

#include "sim/base/scripted_peer.h"

#include <QMetaType>

// The scripted peer under the names the fault tests use, its Script a column type of their data tables.
namespace faults {

using sim::Pause;
using sim::Reset;
using sim::Script;
using sim::ScriptedPeer;
using sim::Send;
using sim::Step;
using sim::UniqueFd;

} // namespace faults

Q_DECLARE_METATYPE(sim::Script)
