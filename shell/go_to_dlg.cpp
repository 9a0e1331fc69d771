/*
 * Builds the go-to dialog and turns its text into one target position. accept asks
 * ParseGoToTargets for every moment the text names: none keeps the dialog open with a message,
 * several fill and show the moment list, and a second OK while that list still matches takes the
 * moment chosen in it. Editing the text hides and clears the list, so a choice made for earlier
 * text is never applied to new text.
 */
#include "shell/go_to_dlg.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <algorithm>

#include "panels/pane_texts.h"
#include "shell/clock_zone_setting.h"

namespace {

QString Hint(const RecordedClock& clock, int64_t durationMs) {
    if (!clock.IsKnown()) return "An offset from the start, such as 1:30 or +0:02:05.";
    // The range shown runs from the recorded time at the file's start to that at its end.
    return "A recorded time, from " + ShownClockText(clock, 0) + " to " + ShownClockText(clock, durationMs) +
           ",\nor an offset from the start, such as +1:30.";
}

}  // namespace

QString GoToMomentText(const RecordedClock& clock, int64_t positionMs) {
    // For 3,725,400 ms this gives 3725 s and "+1:02:05"; the milliseconds are dropped.
    const int64_t seconds = positionMs / 1000;
    const QString offset = QString("+%1:%2:%3")
                               .arg(seconds / 3600)
                               .arg(seconds / 60 % 60, 2, 10, QChar('0'))
                               .arg(seconds % 60, 2, 10, QChar('0'));
    return clock.IsKnown() ? ShownClockText(clock, positionMs) + "  (" + offset + ")" : offset;
}

CGoToDlg::CGoToDlg(QWidget* parent, const RecordedClock& clock, int64_t positionMs, int64_t durationMs)
    : QDialog(parent), m_clock(clock), m_nDurationMs(durationMs), m_pEdit(new QLineEdit(this)),
      m_pProblem(new QLabel(this)), m_pMoments(new QComboBox(this)) {
    setObjectName("goToDialog");
    setWindowTitle("Go to");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(Hint(clock, durationMs), this));
    m_pEdit->setObjectName("goToText");
    // With a known clock the field starts at the current recorded time, selected so that typing
    // replaces it; without one it starts empty.
    m_pEdit->setText(clock.IsKnown() ? QString::fromStdString(FormatClockAt(clock, positionMs, ShownClockZone()))
                                     : QString());
    m_pEdit->selectAll();
    layout->addWidget(m_pEdit);
    m_pProblem->setStyleSheet("color: rgb(200,40,40);");
    layout->addWidget(m_pProblem);
    m_pMoments->setObjectName("goToMoments");
    m_pMoments->hide();
    layout->addWidget(m_pMoments);
    connect(m_pEdit, &QLineEdit::textEdited, this, [this] { ForgetMoments(); });
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &CGoToDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CGoToDlg::reject);
    layout->addWidget(buttons);
}

void CGoToDlg::accept() {
    const std::vector<int64_t> moments =
        ParseGoToTargets(m_pEdit->text().toStdString(), m_clock, ShownClockZone(), m_nDurationMs);
    if (moments.empty()) {
        ForgetMoments();
        m_pProblem->setText("Not a moment of this file.");
        return;
    }
    // The list counts as a choice only while shown and holding as many entries as the text now
    // parses to; otherwise several moments are offered afresh.
    const bool chosen = !m_pMoments->isHidden() && size_t(m_pMoments->count()) == moments.size();
    if (moments.size() > 1 && !chosen) {
        OfferMoments(moments);
        return;
    }
    // currentIndex is -1 when nothing is selected, so it is clamped to 0; with one moment or no
    // list the first moment is taken.
    m_nTargetMs = moments[chosen ? size_t(std::max(0, m_pMoments->currentIndex())) : 0];
    QDialog::accept();
}

void CGoToDlg::OfferMoments(const std::vector<int64_t>& moments) {
    m_pMoments->clear();
    for (int64_t positionMs : moments) m_pMoments->addItem(GoToMomentText(m_clock, positionMs));
    m_pMoments->setCurrentIndex(0);
    m_pMoments->show();
    m_pProblem->setText(ExtraPaneText(kTimeTwiceExtraEntry, "This recorded time occurs more than once. Choose which:"));
}

// A changed text may name other moments.
void CGoToDlg::ForgetMoments() {
    m_pMoments->hide();
    m_pMoments->clear();
    m_pProblem->clear();
}
