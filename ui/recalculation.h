#pragma once
// "&Recalculeaza cererile": the current limits applied to every application of the work month.

namespace vatrix {

class Session;

/// Checks the work month, recalculates with the progress window, logs the action and tells the
/// user. The office settings must have been saved before (the administration window does it).
void Recalculeaza(Session &session);

}  // namespace vatrix
