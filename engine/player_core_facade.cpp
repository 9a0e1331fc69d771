// CPlayerCore hands every call to the session inside the engine, so that its users see neither
// FFmpeg nor the workers.

#include "engine/player_core.h"

#include "engine/playback_session.h"

// Forwards every public call of the player to the single CPlaybackSession created here and returns
// the session's results unchanged, so callers include only this header and never see FFmpeg or the
// worker threads. The session is held by a const unique_ptr: it is made once in the constructor,
// never replaced, and destroyed with this object. Call order and threading rules are the session's
// own, as the header describes them.
CPlayerCore::CPlayerCore() : m_session(std::make_unique<CPlaybackSession>()) {}
// Defaulted here and not in the header because deleting through the unique_ptr needs
// CPlaybackSession complete, and the header only forward-declares it.
CPlayerCore::~CPlayerCore() = default;

int CPlayerCore::Attach(platform::WindowHandle videoWindow, platform::WindowHandle notifyWindow) {
    return m_session->Attach(videoWindow, notifyWindow);
}
int CPlayerCore::OpenFile(const char* path) { return m_session->OpenFile(path); }
std::string CPlayerCore::GetOpenError() const { return m_session->GetOpenError(); }
int CPlayerCore::Play() { return m_session->Play(); }
void CPlayerCore::Pause() { m_session->Pause(); }
void CPlayerCore::StepFrame() { m_session->StepFrame(); }
void CPlayerCore::StepBack() { m_session->StepBack(); }
void CPlayerCore::SetSpeed(int speedCode) { m_session->SetSpeed(speedCode); }
int CPlayerCore::SeekTo(int64_t targetMs) { return m_session->SeekTo(targetMs); }
int64_t CPlayerCore::GetDuration() const { return m_session->GetDuration(); }
int32_t CPlayerCore::GetPosition() const { return m_session->GetPosition(); }
int CPlayerCore::GetFrameRate() const { return m_session->GetFrameRate(); }
// The empty default stamp comes from the header's declaration; a definition may not repeat a
// default argument.
int CPlayerCore::TakeSnapshot(const char* path, const SnapshotStamp& stamp) {
    return m_session->TakeSnapshot(path, stamp);
}
bool CPlayerCore::GetPictureSize(int& width, int& height) const { return m_session->GetPictureSize(width, height); }
int CPlayerCore::StopPlay() { return m_session->StopPlay(); }
bool CPlayerCore::IsOpened() const { return m_session->IsOpened(); }
bool CPlayerCore::IsPlaying() const { return m_session->IsPlaying(); }
// The observer arrives by value and is moved into the session's call, so this layer adds no copy
// of it.
void CPlayerCore::SetPictureObserver(std::function<void(int64_t pictureMs)> observer) {
    m_session->SetPictureObserver(std::move(observer));
}
int64_t CPlayerCore::GetHeardAudioMs() const { return m_session->GetHeardAudioMs(); }
int64_t CPlayerCore::GetSeekTargetUnderWay() const { return m_session->GetSeekTargetUnderWay(); }
void CPlayerCore::SetSoundMuted(bool muted) { m_session->SetSoundMuted(muted); }
void CPlayerCore::SetShownSize(int width, int height) { m_session->SetShownSize(width, height); }
void CPlayerCore::SetPictureLeadMs(int64_t leadMs) { m_session->SetPictureLeadMs(leadMs); }
RecordedClock CPlayerCore::GetRecordedClock() const { return m_session->GetRecordedClock(); }
ActivityTimeline CPlayerCore::GetActivity() const { return m_session->GetActivity(); }
// Hands back the reference the session gives; no string is copied here.
const std::string& CPlayerCore::GetFilePath() const { return m_session->GetFilePath(); }
