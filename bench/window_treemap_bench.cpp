// The statistics' treemap of a database of 100,000 folders: laid out and painted into an image of the
// window's size (offscreen), and a step into a folder, each the median of the repetitions, against the
// 16 ms of one frame at 60 Hz.
//
// Usage: window_treemap_bench [--folders N] [--reps N] [--width W] [--height H]
#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "stats/catalogue_stats.h"
#include "views/treemap_widget.h"

namespace {

// The painting thread's own processor time, in ms: on a shared machine the wall clock also counts the
// time other programs had the processor.
double cpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    int folders = 100000, reps = 9, width = 960, height = 520;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--folders")) folders = std::atoi(argv[i + 1]);
        if (!std::strcmp(argv[i], "--reps")) reps = std::atoi(argv[i + 1]);
        if (!std::strcmp(argv[i], "--width")) width = std::atoi(argv[i + 1]);
        if (!std::strcmp(argv[i], "--height")) height = std::atoi(argv[i + 1]);
    }
    QApplication app(argc, argv);

    // A tree of `folders` folders: each new one under a folder made shortly before (deep trees) or under
    // any (wide ones), three files in each.
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "tolvik_treemap_bench";
    std::filesystem::create_directories(dir);
    {
        std::mt19937_64 rng(11);
        std::vector<std::string> paths = {"/data/"};
        std::vector<int> parent = {-1};
        for (int k = 1; k < folders; ++k) {
            const int n = static_cast<int>(paths.size());
            const int p =
                rng() % 4 ? std::max(0, n - 1 - static_cast<int>(rng() % 50)) : static_cast<int>(rng() % n);
            paths.push_back(paths[static_cast<size_t>(p)] + "f" + std::to_string(k) + "/");
            parent.push_back(p);
        }
        std::ofstream prt(dir / "benchtreemapa.prt"), dbt(dir / "benchtreemapa.dbt");
        dbt << ";Databases - NOT EDIT - v.2020\n";
        const char* ext[] = {".jpg", ".mkv", ".mp3", ".pdf", ".zip", ".cpp", ".exe", ".dat"};
        for (int k = 0; k < folders; ++k) {
            prt << k << "[///]" << paths[static_cast<size_t>(k)] << "\n";
            for (int f = 0; f < 3; ++f)
                dbt << k << "[///]file" << f << ext[rng() % 8] << "[///]a[///]" << (rng() % 100000000)
                    << "[///]1600000000\n";
        }
    }
    tolvik::StatsRequest request{dir.string() + "/", {{"benchtreemapa", "Bench"}}, {}};
    request.options.folderTree = true;
    auto result = std::make_shared<const tolvik::StatsResult>(tolvik::gatherStats(request));

    tolvik::TreemapWidget map;
    map.resize(width, height);
    map.setData(result, {QStringLiteral("Bench")});
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    auto frame = [&] {
        map.relayout();
        image.fill(Qt::white);
        map.render(&image);
    };
    frame();  // warm: fonts and caches
    std::vector<double> paint, into, layout, paintCpu, intoCpu;
    const tolvik::TreemapWidget::Node top = map.current();
    size_t drawn = 0;
    for (int r = 0; r < reps; ++r) {
        QElapsedTimer t;
        double c0 = cpuMs();
        t.start();
        frame();
        paint.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);
        paintCpu.push_back(cpuMs() - c0);
        drawn = map.drawnCount();
        t.restart();
        map.relayout();
        layout.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);
        // A click into the largest folder: the step and the new frame.
        const tolvik::TreemapWidget::Node child = map.cellNode(0);
        c0 = cpuMs();
        t.restart();
        map.goInto(child);
        frame();
        into.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);
        intoCpu.push_back(cpuMs() - c0);
        map.goInto(top);
    }
    std::printf(
        "treemap of %d folders, %dx%d, %zu rectangles drawn: layout and paint median %.2f ms "
        "(%.2f of a 16 ms frame; the layout alone %.2f ms); into a folder median %.2f ms (%.2f of a frame); "
        "%d repetitions\n",
        folders, width, height, drawn, median(paint), median(paint) / 16.0, median(layout), median(into),
        median(into) / 16.0, reps);
    std::printf(
        "processor time of the painting thread: layout and paint median %.2f ms, into a folder median %.2f "
        "ms\n",
        median(paintCpu), median(intoCpu));
    std::filesystem::remove_all(dir);
    return 0;
}
