/*
 * Turns wheel deltas into whole notches, keeping the remainder until the direction reverses.
 */
#include "controls/wheel_notches.h"

int CWheelNotches::Add(int delta) {
    if ((delta < 0) != (m_nRemainder < 0)) m_nRemainder = 0;
    m_nRemainder += delta;
    const int notches = m_nRemainder / kDeltaPerNotch;
    m_nRemainder -= notches * kDeltaPerNotch;
    return notches;
}
