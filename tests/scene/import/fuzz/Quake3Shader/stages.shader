textures/test/red
{
	cull none
	deformVertexes wave 100 sin 3 0 0.2 1
	{
		map textures/test/red.tga
		rgbGen wave sin 0.5 0.5 0 1
		tcMod scroll 0.1 0.2
		tcMod rotate 30
	}
	{
		map $lightmap
		blendFunc GL_DST_COLOR GL_ZERO
	}
}
