#pragma once
// The version of both programs, taken from the project's version in the build (a generated source).

const char* ProgramVersion();
