/*
 * Runs the window's export jobs in order on the worker thread, turning each RunExportJob result
 * into Started, Progress and Finished signals, and emits AllFinished at the end, after a cancel as
 * well.
 */
#include "tools/kadrel/conversion_worker.h"

#include <QFile>

namespace {

// Decodes a path with the file-name encoding used to encode it for RunExportJob.
QString PathText(const std::string& path) { return QFile::decodeName(QByteArray::fromStdString(path)); }

}  // namespace

void ConversionWorker::Run(const QList<ConversionJob>& jobs, const QString& outputFolder, const ExportFormats& formats) {
    const std::string folder = QFile::encodeName(outputFolder).toStdString();
    // Cancel is checked before each job; the running job also gets the flag through RunExportJob.
    for (qsizetype i = 0; i < jobs.size() && !m_cancel->load(); ++i) {
        const int id = jobs[i].id;
        emit Started(id);
        int shown = -1;
        const auto progress = [&](double f) {
            const int percent = int(f * 100);
            // Emits only when the whole percent changes: 0.501 and then 0.509 both give 50, which
            // is signalled once.
            if (percent != shown) emit Progress(id, shown = percent);
        };
        const ExportJobResult result = RunExportJob(QFile::encodeName(jobs[i].path).toStdString(), folder,
                                                    jobs[i].stretch, formats, progress, m_cancel);
        QStringList written;
        for (const std::string& path : result.written) written << PathText(path);
        emit Finished(id, int(result.status), written.join(QStringLiteral(", ")), QString::fromStdString(result.detail));
    }
    emit AllFinished();
}
