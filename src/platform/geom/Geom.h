#pragma once
#include "platform/geom/ColorTransform.h"
#include "platform/geom/Matrix.h"
#include "platform/geom/Matrix3D.h"
#include "platform/geom/Point.h"
#include "platform/geom/Rectangle.h"
#include "platform/geom/Vector3D.h"
