#pragma once
// The program's pictures and sounds (res/resources.qrc: ":/icons/...", ":/toolbar/...",
// ":/sounds/..."). They live in a static library, so a program calls this once at start-up,
// before it loads anything by its resource path. Calling it again does nothing.
namespace quorvel {

void initResources();

}  // namespace quorvel
