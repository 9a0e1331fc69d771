#pragma once
// What a language switch hands on to the instance it starts, so that it shows what this one showed
// where it was: the files open now on its command line, and in its environment the moment and the
// marked clip. The new instance may not start in this one's folder: every path it gets is
// absolute. Pure functions of their inputs: any thread.

#include <QString>
#include <QStringList>

#include "shell/clip_marks.h"

// The new instance's arguments: this one's own (the toolkit's options among them) with its file
// arguments, givenFiles as they were given, replaced where the first of them stood by openFiles,
// or while nothing is open by absoluteFiles (givenFiles made absolute). Files open where none was
// given go at the end.
QStringList RestartArguments(const QStringList& ownArguments, const QStringList& givenFiles,
                             const QStringList& absoluteFiles, const QStringList& openFiles);

// Clip marks as the environment carries them, "start,end" in ms with either left empty, and back.
// Text of any other form carries no marks.
QString FormatClipMarks(const ClipMarks& marks);
ClipMarks ParseClipMarks(const QString& text);
