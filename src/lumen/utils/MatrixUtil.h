#pragma once
// Matrix arithmetic the whole framework shares. Operations that take a result object fill it when it
// is given and return the result either way.

#include "platform/geom/Geom.h"

namespace lumen {

class MatrixUtil {
public:
    MatrixUtil() = delete;

    static platform::Matrix3D convertTo3D(const platform::Matrix& matrix, platform::Matrix3D* resultMatrix = nullptr);
    static platform::Matrix convertTo2D(const platform::Matrix3D& matrix3D, platform::Matrix* resultMatrix = nullptr);
    static platform::Point transformCoords(const platform::Matrix& matrix, double x, double y,
                                           platform::Point* resultPoint = nullptr);
    static platform::Vector3D transformCoords3D(const platform::Matrix3D& matrix, double x, double y, double z,
                                                platform::Vector3D* resultPoint = nullptr);
    static platform::Point transformPoint(const platform::Matrix& matrix, const platform::Point& point,
                                          platform::Point* resultPoint = nullptr);
    static platform::Vector3D transformPoint3D(const platform::Matrix3D& matrix, const platform::Vector3D& point,
                                               platform::Vector3D* resultPoint = nullptr);
    // The translation acts before the matrix.
    static void prependTranslation(platform::Matrix& matrix, double tx, double ty);
    static void prependScale(platform::Matrix& matrix, double sx, double sy);
    static void prependRotation(platform::Matrix& matrix, double angle);
    static void prependSkew(platform::Matrix& matrix, double skewX, double skewY);
    // The skew applied after the matrix.
    static void skew(platform::Matrix& matrix, double skewX, double skewY);
    // base becomes base × prep: prep acts first.
    static void prependMatrix(platform::Matrix& base, const platform::Matrix& prep);
};

}  // namespace lumen
