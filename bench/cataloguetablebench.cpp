/*
 * Times a catalogue model step by step over made-up records and prints the median of each step.
 * MakeCatalogue fills the core once, and each run then attaches a new model to that same core, so
 * every fill starts from nothing. The later steps share the run's model and depend on their order:
 * each sort starts from the order the one before left, and the filter is cleared again before
 * cells are read. At least one run is needed, as Median has no answer for an empty list.
 */
#include "cataloguetablebench.h"

#include "cataloguemodel.h"
#include "fmaincore.h"
#include "fs/defaultfilesystem.h"
#include "recordingfrontend.h"
#include "starttable/fwstarttable.h"
#include "stopwatch.h"

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Dumps of 1,000 cameras in versions each, then a tenth as many orphans, in a mix of states.
TPlatformList MakeCatalogue(int entries)
{
    TPlatformList list;
    list.reserve(size_t(entries));
    // Of 11,000 entries the last 1,000 are orphans, a tenth of the 10,000 dumps before them.
    const int dumps = entries - entries / 11;
    for (int i = 0; i < entries; ++i) {
        TPlatformRecord rec;
        // The factor shares no divisor with 1,000, so neighbours get far-apart cameras (0000,
        // 0919, 0838) and the records do not arrive sorted.
        const QString camera = QStringLiteral("cam%1").arg((i * 7919) % 1000, 4, 10, QChar(u'0'));
        const QString version = QStringLiteral("1%1a").arg(i % 100, 2, 10, QChar(u'0'));
        rec.PrjFN = camera + u'_' + version + QStringLiteral(".prj");
        if (i < dumps) {
            rec.WorkDir = QStringLiteral("/srv/fw/") + camera + QStringLiteral("/sub/") + version +
                          QStringLiteral("_") + QString::number(i) + u'/';
            // Sizes run from 1,048,575 to 1,064,955 in steps of 4, then repeat, so a sort by size
            // meets ties in a large catalogue.
            rec.FirmSize = (qint64(1) << 20) + qint64(i % 4096) * 4 - 1;
            rec.ExistPrjFN = i % 3 != 0;
            // Set only where a project file exists: entry 5 has it, entry 15 does not, as 15 is
            // divisible by 3.
            rec.UpdateFirmSize = rec.ExistPrjFN && i % 5 == 0;
        } else {
            rec.ExistPrjFN = true;
        }
        list.push_back(std::move(rec));
    }
    return list;
}

// Sorts its own copy; of an even number of values it takes the upper middle one, the third of
// four.
double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

void PrintCatalogueTableFigures(int entries, int runs)
{
    TRecordingFrontEnd frontEnd;
    TDefaultFileSystem fs;
    TFMainCore core(frontEnd, fs);
    core.FwStart().SetFwStart(BuiltInFwStartTable());
    core.Catalogue().SetPlatformList(MakeCatalogue(entries));

    // StepCount sizes the arrays and has to stay last; kNames follows the same order.
    enum TStep
    {
        Fill,
        SortCamera,
        SortSize,
        SortState,
        Filter,
        Screen,
        StepCount,
    };
    static const char* const kNames[StepCount] = {
        "fill", "sort by camera", "sort by size", "sort by state", "filter", "screenful of cells"};
    std::vector<double> times[StepCount];
    size_t bytes = 0;
    for (int run = 0; run < runs; ++run) {
        TCatalogueModel model(core);
        const size_t before = mallinfo2().uordblks;
        TStopwatch fill;
        model.Attach();
        times[Fill].push_back(fill.Elapsed().Wall);
        // Overwritten by each run, so the last one's figure is printed, not a median.
        bytes = mallinfo2().uordblks - before;
        const auto timed = [&](TStep step, const auto& work) {
            TStopwatch watch;
            work();
            times[step].push_back(watch.Elapsed().Wall);
        };
        timed(SortCamera, [&] { model.sort(TCatalogueModel::Camera, Qt::DescendingOrder); });
        timed(SortSize, [&] { model.sort(TCatalogueModel::DumpSize, Qt::AscendingOrder); });
        timed(SortState, [&] { model.sort(TCatalogueModel::ProjectFile, Qt::AscendingOrder); });
        timed(Filter, [&] {
            model.SetFilterText(QStringLiteral("cam01"));
            model.SetFilterText(QString());
        });
        timed(Screen, [&] {
            // What a view asks for when it paints 40 rows, ten times over as it scrolls.
            qsizetype length = 0;
            // Pages start 997 rows apart, so the last one covers rows 8,973 to 9,012.
            for (int page = 0; page < 10; ++page)
                for (int row = page * 997; row < page * 997 + 40; ++row)
                    for (int column = 0; column < TCatalogueModel::ColumnCount; ++column)
                        length += model.index(row, column).data().toString().size();
            // Using the sum keeps the reads above from counting as work without a result.
            if (length == 0)
                std::printf("(no text)\n");
        });
    }
    std::printf("\n== catalogue table, %d entries (%d runs, medians) ==\n", entries, runs);
    for (int step = 0; step < StepCount; ++step)
        std::printf("%-20s %8.1f ms\n", kNames[step], Median(times[step]) * 1000);
    std::printf("%-20s %8.1f bytes per entry\n", "table's own memory",
                double(bytes) / std::max(entries, 1));
}
