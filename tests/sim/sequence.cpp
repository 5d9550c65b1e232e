// Steps drawn, played with their faults, replayed and cut down.
#include <cstdio>
#include <cstdlib>

#include "runner.h"
#include "support/ui_fixture.h"

namespace vorda::sim {

namespace {

// Picks an act by weight among those drawOrder offers at this moment: the weights are summed, a
// number below the sum is drawn, and the rows are walked while subtracting each weight. With
// weights 3, 5 and 2, a pick of 6 passes the first row (6-3=3) and stops at the second (3<5).
// weightAt is called in both passes, so it must give the same values for the same runner.
Step draw(const Runner& r, std::mt19937_64& rng) {
    const Moment now = momentOf(r);
    const std::vector<const ActRow*> options = drawOrder(now);
    int total = 0;
    for (const ActRow* row : options) total += weightAt(*row, now, r);
    int pick = static_cast<int>(rng() % static_cast<std::uint64_t>(total));
    Step s;
    for (const ActRow* row : options) {
        const int weight = weightAt(*row, now, r);
        if (pick < weight) {
            s.act = row->act;
            break;
        }
        pick -= weight;
    }
    s.a = static_cast<std::uint32_t>(rng());
    s.b = static_cast<std::uint32_t>(rng());
    s.c = static_cast<std::uint32_t>(rng());
    // Most questions are answered yes.
    s.answers = static_cast<std::uint32_t>(rng() | rng());
    if (rowOf(s.act).side == Side::User) {
        // Only user acts carry faults: 12 in 100 a crash (point 1..97, power cut half the time), 5
        // in 100 a failing file step (1..40), 4 in 100 a lock at the first question, the rest
        // none.
        const auto roll = rng() % 100;
        if (roll < 12) {
            s.crash = 1 + static_cast<std::uint32_t>(rng() % 97);
            s.powerCut = rng() % 2;
        } else if (roll < 17) {
            s.ioError = 1 + static_cast<std::uint32_t>(rng() % 40);
        } else if (roll < 21) {
            s.lockAtQuestion = true;
        }
    }
    return s;
}

}  // namespace

void Runner::play(const Step& s) {
    const ActRow& row = rowOf(s.act);
    const bool user = row.side == Side::User;
    ++stats_.steps;
    w_.tick(7);
    w_.clearShown();
    w_.answerWith(s.answers);
    if (!user || s.crash || s.ioError) ++stats_.faults;
    // Most world acts change what a stopped program would find, so the next stopped step verifies
    // again; passing days and the read-only and hard-link switches do not force it.
    if (!user && s.act != Act::Days && s.act != Act::ReadOnly && s.act != Act::NoHardLinks) verifyDue_ = true;
    // An act that does not fit the moment is still counted as a step and a fault, but changes
    // nothing.
    if (!row.fits(*this)) return;
    if (s.act != Act::Version) fresh_ = false;
    // The oldest-version folder is laid down only on an empty disk.
    if (s.act == Act::OldestFolder && !w_.disk().paths().empty()) return;

    // The disk and model as they were before the act: a crash rewinds to them, and the promise
    // checks compare against them.
    const auto snapshot = w_.disk().snapshot();
    const Model before = model_;
    w_.journal().begin();
    if (s.ioError) w_.journal().failAt(static_cast<int>(s.ioError));
    const ui::ControlId mainBefore = w_.mainOpen() ? w_.main().window.id() : ui::kNoControl;
    if (mainBefore != ui::kNoControl) {
        key_ = w_.mainState().dataKey;
        for (int lib : {kCustom, kPassword}) listBefore_[lib] = listRows(w_, lib);
    }
    w_.lockAtQuestion = s.lockAtQuestion;
    registering_ = false;
    ioErrorInStep_ = s.ioError != 0;
    (this->*row.play)(s);
    notePlainRestores();
    w_.lockAtQuestion = false;
    // Clears the injected failure so the checks below read the disk without it.
    w_.journal().failAt(0);
    if (s.act == Act::Away || w_.lockedAtQuestion) checkLocked(s.act == Act::Away);
    // LoginWindow opened by the step (a sign-out) asks its questions, and may
    // sign in again by itself.
    if (s.act != Act::SignIn) {
        if (w_.loginOpen()) takeRestores();
        // A MainWindow with a new id was opened by this step's own flow (a sign-out followed by
        // automatic sign-in), so its restores and lists are settled here; Start does this itself.
        if (s.act != Act::Start && w_.mainOpen() && w_.main().window.id() != mainBefore) {
            takeRestores();
            const std::vector<Rows> expected[2] = {model_.libraries[kCustom].now, model_.libraries[kPassword].now};
            settleLibraries(expected, "automatic sign-in after sign-out");
        }
    }
    if (trace_) {
        std::printf("  %s\n", describe(s).c_str());
        for (const World::Shown& m : w_.shown())
            std::printf("      says %s%s\n", testing::u8(m.text).c_str(), m.answeredYes ? " (yes)" : "");
    }
    // After a crash the disk is rewound below, so the promises about what the step said are
    // checked only without one.
    if (!s.crash) {
        checkMessagesTrue(*snapshot);
        checkBackupsKept(s, *snapshot);
        checkDataExKept(s, *snapshot);
        checkDeclinedRestores(*snapshot);
    }
    const int steps = w_.journal().steps();
    if (trace_ && std::getenv("VORDA_SIM_ALL_STEPS"))
        for (int i = 1; i <= steps; ++i) std::printf("        %3d %s\n", i, w_.journal().describe(i).c_str());
    if (user && s.crash && steps > 0) {
        // Killed before step k: the disk as the crash left it, and the user
        // was told nothing for sure.
        ++stats_.crashes;
        // The crash point is folded into the journal's count: crash 50 with 20 file steps gives
        // (49 % 20) + 1 = 10, a kill before step 10.
        int k = static_cast<int>((s.crash - 1) % static_cast<std::uint32_t>(steps)) + 1;
        // A power cut right after a store file was swapped in, now and then:
        // what a commit leaves for later must already be durable then.
        if (s.powerCut && s.crash % 3 == 0) {
            std::vector<int> swaps;
            for (int i = 1; i < steps; ++i)
                if (w_.journal().describe(i).starts_with("replace ") && w_.journal().describe(i).ends_with(".edb"))
                    swaps.push_back(i);
            // With swaps at steps 4 and 9 and crash 6, (6/3) % 2 = 0 picks step 4, so the kill
            // falls before step 5, just after the swap.
            if (!swaps.empty()) k = swaps[(s.crash / 3) % swaps.size()] + 1;
        }
        if (trace_) {
            std::printf("      crash before step %d of %d: %s%s\n", k, steps, w_.journal().describe(k).c_str(),
                        s.powerCut ? ", power cut" : "");
            if (std::getenv("VORDA_SIM_STEPS"))
                for (int i = 1; i <= steps; ++i) std::printf("        %3d %s\n", i, w_.journal().describe(i).c_str());
        }
        w_.kill();
        w_.disk().restore(*snapshot);
        w_.journal().replayBefore(k);
        if (s.powerCut) w_.disk().powerCut();
        // The user was told nothing for sure, so the model keeps both the states before and after
        // the step as possible.
        model_ = Model::merge(before, model_, w_.now());
        // A registration cut short may have moved the account set aside
        // already: no start offers it back from there.
        if (registering_) model_.aside.clear();
    }
    if (failed()) return;
    if (w_.running()) {
        checkRunning();
        // stats_.steps counts across all sequences of the run, so the plain-text scan runs on
        // every fourth step overall.
        if (!failed() && (stats_.steps % 4 == 0)) checkNoPlainText();
    } else if (verifyDue_ || user) {
        verifyDue_ = false;
        verify();
    }
}

std::optional<Failure> runSequence(std::vector<Step>& script, std::mt19937_64* rng, int length, Stats& stats,
                                   bool trace) {
    ++stats.sequences;
    Runner runner(stats, trace);
    for (int i = 0; i < length; ++i) {
        // Steps already in the script are replayed; beyond its end new steps are drawn only when
        // rng is given, otherwise the run ends early.
        if (static_cast<std::size_t>(i) >= script.size()) {
            if (!rng) break;
            script.push_back(draw(runner, *rng));
        }
        runner.play(script[static_cast<std::size_t>(i)]);
        if (runner.failed()) {
            std::string what;
            for (const std::string& p : runner.problems()) what += (what.empty() ? "" : "; ") + p;
            return Failure{i, what};
        }
    }
    return std::nullopt;
}

namespace {

// Cut down, a script must still fail the same way.
std::string kindOf(const std::string& what) { return what.substr(0, what.find_first_of("0123456789([:\"")); }

}  // namespace

// A trial counts as failing only when its failure has the same kind as the whole script's: the
// text up to its first digit, bracket, colon or quote.
std::vector<Step> shrink(std::vector<Step> script, Stats& stats) {
    std::vector<Step> whole = script;
    const auto first = runSequence(whole, nullptr, static_cast<int>(whole.size()), stats, false);
    if (!first) return script;
    const std::string kind = kindOf(first->what);
    auto fails = [&](std::vector<Step>& trial) -> std::optional<Failure> {
        auto f = runSequence(trial, nullptr, static_cast<int>(trial.size()), stats, false);
        if (f && kindOf(f->what) == kind) return f;
        return std::nullopt;
    };
    // Whole chunks first, then single steps, while the script still fails.
    for (std::size_t chunk = script.size() / 2; chunk >= 1; chunk /= 2) {
        for (std::size_t at = 0; at + chunk <= script.size();) {
            std::vector<Step> shorter(script.begin(), script.begin() + static_cast<std::ptrdiff_t>(at));
            shorter.insert(shorter.end(), script.begin() + static_cast<std::ptrdiff_t>(at + chunk), script.end());
            if (const auto f = fails(shorter)) {
                // Steps after the new failing step cannot matter, so they are cut off too.
                shorter.resize(static_cast<std::size_t>(f->step) + 1);
                script = std::move(shorter);
            } else {
                at += chunk;
            }
        }
        if (chunk == 1) break;
    }
    // Faults that do not matter go too.
    for (Step& s : script) {
        for (auto clear : {+[](Step& x) { x.crash = 0; x.powerCut = false; }, +[](Step& x) { x.powerCut = false; },
                           +[](Step& x) { x.ioError = 0; }}) {
            const Step kept = s;
            clear(s);
            std::vector<Step> trial = script;
            // A clearer that changed nothing is not tried. The first one removes the crash
            // together with its power cut, and the second removes the power cut alone.
            if (kept.crash == s.crash && kept.ioError == s.ioError && kept.powerCut == s.powerCut) continue;
            if (!fails(trial)) s = kept;
        }
    }
    return script;
}

}  // namespace vorda::sim
