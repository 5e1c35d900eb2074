// ---------------------------------------------------------------------------
// The scene as it is when the program starts: model unturned, rotor at rest,
// a 50 ms delay from one tick to the next.
// ---------------------------------------------------------------------------
#include "app/scene_state.h"

SceneState scene = {0.0f, 0.0f, 0.0f, 50};
