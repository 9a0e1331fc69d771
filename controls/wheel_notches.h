#pragma once
// Whole wheel notches from the deltas a wheel sends. Touchpads and smooth wheels send fractions of
// a notch: what a delta leaves over is kept for the next, so that many small turns go as far as one
// large one. A turn the other way starts afresh. User-interface thread.

class CWheelNotches {
public:
    static constexpr int kDeltaPerNotch = 120;

    // The whole notches this delta completes, positive away from the user.
    int Add(int delta);
    void Forget() { m_nRemainder = 0; }

private:
    int m_nRemainder = 0;  // delta not yet turned into a whole notch
};
