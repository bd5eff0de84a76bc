// An RTF document written over an existing one on a disk that fills up: the old document stays.
#include "documents/rtf/rtf_replace.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "fault_injection.h"
#include "qt_printers.h"

using namespace vatrix;

TEST(RtfOutputFaults, ADocumentCutByAFullDiskNeverReplacesTheOldOne)
{
    QTemporaryDir temp;
    const QString model = temp.filePath("model.rtf");
    QByteArray body;
    for (int i = 0; i < 4000; ++i)
        body += (i == 2000 ? "{\\v terminoiu}" : "") + QByteArray("Nume: [NUME] rand ") + QByteArray::number(i) + "\\par\r\n";
    ASSERT_TRUE(test::writeAll(model, "{\\rtf1\\ansi\\ansicpg1250\r\n\\pard " + body + "}\r\n"));
    const QString target = temp.filePath("Referat0.rtf");
    // the body copied whole several times, or once with the part after the marker copied as it is
    for (const bool untilMarker : {false, true}) {
        SCOPED_TRACE(untilMarker ? "until the marker" : "whole bodies");
        const auto writeDocument = [&] {
            TRTFReplace rtf;
            rtf.setRTFSursa(model);
            rtf.setRTFDest(target);
            const bool started = rtf.StartDoc();
            rtf.AddPair("NUME", "Popescu");
            if (untilMarker)
                rtf.AddBodyUntil("terminoiu");  // may fail already; EndDoc must fail then too
            else
                rtf.AddBody(2);
            const bool ended = rtf.EndDoc();
            return std::pair{started && ended, rtf.errorString()};
        };
        ASSERT_TRUE(writeDocument().first);
        const qint64 whole = QFileInfo(target).size();
        ASSERT_GT(whole, 100000);
        // cut at the first byte, in the middle, after the marker, and at the last byte
        for (const rlim_t limit : {rlim_t(0), rlim_t(whole / 2), rlim_t(whole * 3 / 4), rlim_t(whole - 1)}) {
            SCOPED_TRACE(limit);
            ASSERT_TRUE(test::writeAll(target, "OLD"));
            std::pair<bool, QString> result;
            {
                test::FileSizeLimit full(limit);
                result = writeDocument();
            }
            EXPECT_FALSE(result.first);
            EXPECT_TRUE(result.second.contains("Referat0.rtf")) << result.second.toStdString();
            EXPECT_EQ(test::readAll(target), "OLD");
            EXPECT_EQ(test::filesIn(temp.path()), (QStringList{"Referat0.rtf", "model.rtf"}));
        }
    }
}
