#pragma once
// The parts of a separate disposition's template that print only for some households: a
// paragraph "[DACA AJUTOR]" opens a block that is kept when the condition AJUTOR holds, a
// paragraph "[SFARSIT AJUTOR]" closes it; blocks nest. The marker paragraphs never print. A
// template without markers is used as it is, so an office's own older template still fills.
//
// The templates hold one paragraph or table cell per line, so a block is a run of whole lines
// and dropping it keeps the RTF well formed; a block whose lines do not balance their braces is
// refused instead of producing a torn document.

#include <QByteArray>
#include <QHash>
#include <QString>

#include <optional>

namespace vatrix {

/// True when the template marks any block.
bool HasTemplateBlocks(const QByteArray &rtf);

/// The template without the marker lines and without the blocks whose condition is false.
/// `conditions` names every condition a template may use. Nothing, with `error`, when a marker
/// names an unknown condition, a block is not closed in order, or a dropped part's braces do not
/// balance.
std::optional<QByteArray> KeepTemplateBlocks(const QByteArray &rtf, const QHash<QString, bool> &conditions,
                                             QString *error);

}  // namespace vatrix
