// Walking from keys and analog axes against the Python model of the walking
// rules (Tools/Refs/Ui/Game/walk-model): scripted and random key and axis
// sequences run through the walking module with the real character client
// and camera, and after every frame the move requests (displacement and
// movement kind), the heading, the turn rate, the walking camera requests
// and the remembered target agree with what the model works out from the
// same frames.
#include <cstdio>
#include <random>
#include <sstream>
#include <unistd.h>

#include "Tests/Ui/Game/GmWalkFixture.h"

namespace {

struct ScriptStep {
    uint32_t    ms;
    float       camX, camY;
    std::string events;  // "d173 u145 s0.5,1"
};

struct Result {
    std::vector<MoveSent> moves;
    float    hx, hy, turn;
    int      r3, r4, r6;
    float    tx, ty;
};

class GmWalkModel : public GmWalkFixture {
protected:
    // Runs the steps through the module; fills the script the model reads
    // and what the module did after each step.
    void Run(const std::vector<ScriptStep>& steps, bool doubleTap, std::string* script, std::vector<Result>* out) {
        GmWalkSetDoubleTap(doubleTap);
        std::ostringstream s;
        s.precision(9);
        const Vec2 h = Heading();
        s << "init " << h.x << " " << h.y << " " << (doubleTap ? 1 : 0) << "\n";
        for (const ScriptStep& step : steps) {
            Tick(step.ms);
            std::istringstream ev(step.events);
            for (std::string e; ev >> e;) {
                if (e[0] == 'd') Press(uint32_t(std::stoul(e.substr(1))));
                else if (e[0] == 'u') Release(uint32_t(std::stoul(e.substr(1))));
                else {
                    float axes[2];
                    ASSERT_EQ(std::sscanf(e.c_str() + 1, "%f,%f", &axes[0], &axes[1]), 2);
                    GmWalkSetSteer(axes);
                }
            }
            LookAlong(step.camX, step.camY);
            Vec3 cam;
            GmCamGetViewDirection(&cam, 0);
            const PathPoint at = AgGetAgentPosition(5);
            float vx, vy;
            AgGetAgentVelocity(5, &vx, &vy);
            const bool rest = vx == 0 && vy == 0 && !CharCliControlledTurnPending();
            s << "step " << step.ms << " " << cam.x << " " << cam.y << " " << (rest ? 1 : 0) << " " << at.x << " "
              << at.y << " " << step.events << "\n";
            g_sent.clear();
            GmWalkUpdate(float(step.ms) / 1000.0f);
            const Vec2 hd = Heading();
            const PathPoint& t = GmWalkGetState().lastTarget;
            out->push_back({Moves(), hd.x, hd.y, me_->turnRate, GmCamGetRequest(GM_CAM_REQUEST_STEER),
                            GmCamGetRequest(GM_CAM_REQUEST_WALK), GmCamGetRequest(GM_CAM_REQUEST_MOUSE_WALK), t.x,
                            t.y});
        }
        *script = s.str();
    }

    // The model's results of the script.
    static std::vector<Result> Model(const std::string& script) {
        char path[] = "/tmp/walkmodelXXXXXX";
        const int fd = mkstemp(path);
        EXPECT_GE(fd, 0);
        EXPECT_EQ(write(fd, script.data(), script.size()), ssize_t(script.size()));
        close(fd);
        const std::string cmd = "/usr/bin/python3 " VY_SOURCE_DIR "/Tools/Refs/Ui/Game/walk-model " + std::string(path);
        std::vector<Result> out;
        FILE* p = popen(cmd.c_str(), "r");
        EXPECT_NE(p, nullptr);
        if (!p) return out;
        char line[8192];
        while (std::fgets(line, sizeof line, p)) {
            std::istringstream in(line);
            std::string word, tx, ty;
            uint32_t n = 0, k = 0;
            Result r{};
            in >> word >> n >> word >> k;
            for (uint32_t i = 0; i < k; ++i) {
                MoveSent m{};
                in >> m.dx >> m.dy >> m.type;
                r.moves.push_back(m);
            }
            in >> word >> r.hx >> r.hy >> word >> r.turn >> word >> r.r3 >> r.r4 >> r.r6 >> word >> tx >> ty;
            r.tx = tx == "inf" ? __builtin_inff() : std::stof(tx);
            r.ty = ty == "inf" ? __builtin_inff() : std::stof(ty);
            out.push_back(r);
        }
        EXPECT_EQ(pclose(p), 0) << "the model failed";
        unlink(path);
        return out;
    }

    void Check(const std::vector<ScriptStep>& steps, bool doubleTap) {
        std::string script;
        std::vector<Result> got;
        Run(steps, doubleTap, &script, &got);
        const std::vector<Result> want = Model(script);
        ASSERT_EQ(want.size(), got.size()) << script;
        size_t moves = 0;
        for (size_t i = 0; i < got.size(); ++i) {
            SCOPED_TRACE("frame " + std::to_string(i) + ": " + steps[i].events);
            const Result& g = got[i];
            const Result& w = want[i];
            ASSERT_EQ(g.moves.size(), w.moves.size());
            for (size_t m = 0; m < g.moves.size(); ++m) {
                EXPECT_NEAR(g.moves[m].dx, w.moves[m].dx, 1e-2f);
                EXPECT_NEAR(g.moves[m].dy, w.moves[m].dy, 1e-2f);
                EXPECT_EQ(g.moves[m].type, w.moves[m].type);
            }
            moves += g.moves.size();
            EXPECT_NEAR(g.hx, w.hx, 1e-4f);
            EXPECT_NEAR(g.hy, w.hy, 1e-4f);
            EXPECT_NEAR(g.turn, w.turn, 1e-6f);
            EXPECT_EQ(g.r3, w.r3);
            EXPECT_EQ(g.r4, w.r4);
            EXPECT_EQ(g.r6, w.r6);
            if (std::isfinite(w.tx)) {
                EXPECT_NEAR(g.tx, w.tx, 1e-2f);
                EXPECT_NEAR(g.ty, w.ty, 1e-2f);
            } else {
                EXPECT_FALSE(std::isfinite(g.tx));
            }
        }
        EXPECT_GT(moves, steps.size() / 20) << "the sequence should walk";
    }
};

// Walking, turning while walking and on the spot, strafing, backing off
// sideways, autorun, all while the camera swings round.
TEST_F(GmWalkModel, ScriptedKeysAgreeWithTheModel) {
    std::vector<ScriptStep> steps;
    auto add = [&](uint32_t frames, uint32_t ms, float yaw0, float yaw1, std::string first) {
        for (uint32_t i = 0; i < frames; ++i) {
            const float yaw = yaw0 + (yaw1 - yaw0) * float(i) / float(frames);
            steps.push_back({ms, std::cos(yaw), std::sin(yaw), i == 0 ? first : ""});
        }
    };
    add(40, 16, 0.0f, 0.6f, "d173");
    add(80, 16, 0.6f, 0.6f, "d162");
    add(30, 20, 0.6f, 1.2f, "d145");
    add(30, 20, 1.2f, 1.2f, "u162 d146");
    add(20, 16, 1.2f, 1.0f, "u173");
    add(20, 16, 1.0f, 1.0f, "u145 u146");
    add(60, 16, 1.0f, 1.0f, "d163");
    add(40, 16, 1.0f, 2.0f, "u163 d172 d146");
    add(40, 33, 2.0f, 2.0f, "u172");
    add(10, 16, 2.0f, 2.0f, "u146");
    add(50, 16, 2.0f, -1.0f, "d183");
    add(30, 16, -1.0f, -1.0f, "d162");
    add(20, 16, -1.0f, -1.0f, "u162 d183");
    add(20, 16, -1.0f, -1.0f, "u183");
    Check(steps, false);
}

// Double taps of forward and backward (autorun and the turn-around), the
// turn-around key, and the analog axes swinging round and returning to rest.
TEST_F(GmWalkModel, DoubleTapsTurnAroundAndSteeringAgreeWithTheModel) {
    std::vector<ScriptStep> steps;
    auto add = [&](uint32_t frames, uint32_t ms, float yaw, std::string first) {
        for (uint32_t i = 0; i < frames; ++i) steps.push_back({ms, std::cos(yaw), std::sin(yaw), i == 0 ? first : ""});
    };
    add(5, 16, 0.3f, "d173");
    add(3, 16, 0.3f, "u173");
    add(30, 16, 0.3f, "d173");  // double tap: autorun
    add(20, 16, 0.3f, "u173");
    add(20, 16, 0.3f, "d172");
    add(2, 16, 0.3f, "u172");
    add(30, 16, 0.3f, "d172");  // double tap: turn-around
    add(20, 16, 0.3f, "u172");
    add(40, 16, 1.1f, "d177");
    add(15, 16, 1.1f, "u177 d173");
    add(15, 16, 1.1f, "u173");
    add(15, 300, 1.1f, "d173");  // presses too far apart for a double tap
    add(3, 16, 1.1f, "u173");
    for (int i = 0; i < 60; ++i) {
        const float a = float(i) * 0.1f;
        char e[64];
        std::snprintf(e, sizeof e, "s%.3f,%.3f", std::cos(a), std::sin(a));
        steps.push_back({uint32_t(8 + i % 3 * 5), 0.5f, 0.8f, e});
    }
    add(10, 16, 0.8f, "s0,0");
    add(20, 16, 0.8f, "d145");
    add(10, 16, 0.8f, "u145");
    Check(steps, true);
}

// Random presses, releases and axes over random frame lengths.
TEST_F(GmWalkModel, RandomSequencesAgreeWithTheModel) {
    const uint32_t actions[] = {145, 146, 162, 163, 172, 173, 177, 183};
    for (uint32_t seed : {1u, 2u, 3u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        GmWalkClear();  // as for a new map: walking and the character start still
        me_->turnRate = 0;
        GmWalkSetPlayer(7);
        g_heldKeys.clear();
        std::mt19937 rng(seed);
        std::vector<ScriptStep> steps;
        float yaw = 0;
        for (int i = 0; i < 400; ++i) {
            std::string events;
            const uint32_t roll = rng() % 10;
            const uint32_t a = actions[rng() % std::size(actions)];
            if (roll < 2) events = "d" + std::to_string(a);
            else if (roll < 4) events = "u" + std::to_string(a);
            else if (roll == 4 && rng() % 4 == 0) {
                char e[64];
                const float x = rng() % 3 ? 0.0f : float(int(rng() % 21) - 10) / 10.0f;
                const float y = rng() % 3 ? 0.0f : float(int(rng() % 21) - 10) / 10.0f;
                std::snprintf(e, sizeof e, "s%.1f,%.1f", x, y);
                events = e;
            }
            yaw += float(int(rng() % 11) - 5) * 0.02f;
            steps.push_back({uint32_t(5 + rng() % 60), std::cos(yaw), std::sin(yaw), events});
        }
        Check(steps, seed != 2);
    }
}

}  // namespace
