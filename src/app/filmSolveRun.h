#pragma once
#include "app/physicsChoice.h"

#include <string>

// `lunaro --solve-film SHIFTS.csv --out SOLUTIONS.csv`: solves a table of shifts (from
// this or any instrument) for the viscoelastic film of every row and writes the solutions
// file, never over an existing file. Lines:
//   "Solving film: <SHIFTS> (solution 3.5_3, power law, f1 5000000.0 Hz, Z_q ... kg/(m² s))"
//   "Film solutions: <OUT>"
//   "Film solution ended: <n> rows, <m> solved"
//   "Film solution failed: <what is wrong>"     exit status 1, nothing written
struct FilmSolveOptions {
    std::string shifts;
    std::string out;
    PhysicsChoice::Texts choices;
};

class FilmSolveRun {
  public:
    // The exit status: 0 done (whether or not every row was solved), 1 failed.
    static int exec(const FilmSolveOptions& options);
};
