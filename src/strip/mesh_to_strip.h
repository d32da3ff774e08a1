// MeshToStrip: base of every strip handle; strips are deleted through it.
#ifndef VELIDOR_STRIP_MESH_TO_STRIP_H
#define VELIDOR_STRIP_MESH_TO_STRIP_H

class MeshToStrip {
public:
    MeshToStrip() = default;
    MeshToStrip(const MeshToStrip&) = delete;
    MeshToStrip& operator=(const MeshToStrip&) = delete;
    virtual ~MeshToStrip() = default;
};

#endif  // VELIDOR_STRIP_MESH_TO_STRIP_H
